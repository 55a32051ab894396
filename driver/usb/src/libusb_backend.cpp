#include "nivcam/usb/libusb_backend.h"

#include <libusb.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace nivcam::usb {

NTSTATUS StatusFromLibusb(int error)
{
    if (error >= 0)
        return STATUS_SUCCESS;
    switch (error) {
    case LIBUSB_ERROR_TIMEOUT: return STATUS_IO_TIMEOUT;
    case LIBUSB_ERROR_PIPE: return STATUS_UNSUCCESSFUL; // stall
    case LIBUSB_ERROR_NO_DEVICE: return STATUS_DEVICE_NOT_CONNECTED;
    case LIBUSB_ERROR_NOT_FOUND: return STATUS_NOT_FOUND;
    case LIBUSB_ERROR_BUSY: return STATUS_DEVICE_BUSY;
    case LIBUSB_ERROR_ACCESS: return STATUS_ACCESS_DENIED;
    case LIBUSB_ERROR_NO_MEM: return STATUS_INSUFFICIENT_RESOURCES;
    case LIBUSB_ERROR_INVALID_PARAM: return STATUS_INVALID_PARAMETER;
    case LIBUSB_ERROR_NOT_SUPPORTED: return STATUS_NOT_SUPPORTED;
    case LIBUSB_ERROR_OVERFLOW: return STATUS_BUFFER_OVERFLOW;
    case LIBUSB_ERROR_INTERRUPTED: return STATUS_CANCELLED;
    default: return STATUS_UNSUCCESSFUL;
    }
}

namespace {

UsbSpeed speedOf(int s)
{
    switch (s) {
    case LIBUSB_SPEED_LOW: return UsbSpeed::Low;
    case LIBUSB_SPEED_FULL: return UsbSpeed::Full;
    case LIBUSB_SPEED_HIGH: return UsbSpeed::High;
    case LIBUSB_SPEED_SUPER:
    case LIBUSB_SPEED_SUPER_PLUS: return UsbSpeed::Super;
    default: return UsbSpeed::Unknown;
    }
}

NTSTATUS statusOfTransfer(libusb_transfer_status s)
{
    switch (s) {
    case LIBUSB_TRANSFER_COMPLETED: return STATUS_SUCCESS;
    case LIBUSB_TRANSFER_TIMED_OUT: return STATUS_IO_TIMEOUT;
    case LIBUSB_TRANSFER_CANCELLED: return STATUS_CANCELLED;
    case LIBUSB_TRANSFER_STALL: return STATUS_UNSUCCESSFUL;
    case LIBUSB_TRANSFER_NO_DEVICE: return STATUS_DEVICE_NOT_CONNECTED;
    case LIBUSB_TRANSFER_OVERFLOW: return STATUS_BUFFER_OVERFLOW;
    default: return STATUS_UNSUCCESSFUL;
    }
}

} // namespace

struct LibusbBackend::Impl {
    libusb_context *ctx = nullptr;
    libusb_device_handle *handle = nullptr;
    LibusbOptions options;
    UsbSpeed speed = UsbSpeed::Unknown;
    std::string location;
    std::set<uint8_t> claimed;
    std::set<uint8_t> detached; // interfaces whose kernel driver we took away

    // Asynchronous transfers: libusb events are handled on this thread.
    std::thread events;
    std::atomic<bool> stopEvents{false};
    std::mutex mutex;
    std::map<UsbTransfer *, libusb_transfer *> pending;

    ~Impl()
    {
        {
            std::lock_guard lock(mutex);
            for (auto &[t, lt] : pending)
                libusb_cancel_transfer(lt);
        }
        // Let the cancellations complete before the handle goes.
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(mutex);
                if (pending.empty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopEvents = true;
        if (handle) {
            for (uint8_t n : std::set<uint8_t>(claimed))
                release(n);
        }
        if (events.joinable()) {
            if (handle)
                libusb_interrupt_event_handler(ctx);
            events.join();
        }
        if (handle)
            libusb_close(handle);
        if (ctx)
            libusb_exit(ctx);
    }

    NTSTATUS release(uint8_t n)
    {
        int r = libusb_release_interface(handle, n);
        claimed.erase(n);
        if (detached.erase(n)) {
            int a = libusb_attach_kernel_driver(handle, n);
            if (a < 0)
                std::fprintf(stderr, "nivcam: could not give interface %u back to its kernel driver: %s\n", n,
                             libusb_error_name(a));
        }
        return StatusFromLibusb(r);
    }

    void runEvents()
    {
        while (!stopEvents) {
            timeval tv{0, 100000};
            libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
        }
    }

    struct Submitted {
        Impl *impl;
        UsbTransfer *transfer;
    };

    static void LIBUSB_CALL onTransfer(libusb_transfer *lt)
    {
        auto *sub = static_cast<Submitted *>(lt->user_data);
        UsbTransfer *t = sub->transfer;
        t->status = statusOfTransfer(lt->status);
        t->actualLength = static_cast<size_t>(lt->actual_length);
        if (t->type == UsbTransfer::Type::Isochronous) {
            size_t total = 0;
            for (int i = 0; i < lt->num_iso_packets && i < static_cast<int>(t->packets.size()); ++i) {
                t->packets[i].status = statusOfTransfer(lt->iso_packet_desc[i].status);
                t->packets[i].actualLength = lt->iso_packet_desc[i].actual_length;
                total += lt->iso_packet_desc[i].actual_length;
            }
            t->actualLength = total;
        }
        {
            std::lock_guard lock(sub->impl->mutex);
            sub->impl->pending.erase(t);
        }
        delete sub;
        libusb_free_transfer(lt);
        if (t->onComplete)
            t->onComplete(*t);
    }
};

std::vector<LibusbDeviceInfo> LibusbBackend::Enumerate()
{
    std::vector<LibusbDeviceInfo> out;
    libusb_context *ctx = nullptr;
    if (libusb_init(&ctx) < 0)
        return out;
    libusb_device **list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) < 0)
            continue;
        out.push_back({libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]), d.idVendor, d.idProduct,
                       speedOf(libusb_get_device_speed(list[i]))});
    }
    if (n >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return out;
}

std::unique_ptr<LibusbBackend> LibusbBackend::Open(uint16_t vid, uint16_t pid, const LibusbOptions &options,
                                                   NTSTATUS *status, uint8_t bus, uint8_t address)
{
    auto setStatus = [&](NTSTATUS s) {
        if (status)
            *status = s;
    };
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (int r = libusb_init(&impl->ctx); r < 0) {
        impl->ctx = nullptr;
        setStatus(StatusFromLibusb(r));
        return nullptr;
    }
    libusb_device **list = nullptr;
    ssize_t n = libusb_get_device_list(impl->ctx, &list);
    NTSTATUS result = STATUS_NO_SUCH_DEVICE;
    for (ssize_t i = 0; i < n && !impl->handle; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) < 0 || d.idVendor != vid || d.idProduct != pid)
            continue;
        if (bus && (libusb_get_bus_number(list[i]) != bus || libusb_get_device_address(list[i]) != address))
            continue;
        int r = libusb_open(list[i], &impl->handle);
        if (r < 0) {
            impl->handle = nullptr;
            result = StatusFromLibusb(r);
            continue;
        }
        impl->speed = speedOf(libusb_get_device_speed(list[i]));
        char loc[64];
        std::snprintf(loc, sizeof loc, "usb %03u/%03u %04x:%04x", libusb_get_bus_number(list[i]),
                      libusb_get_device_address(list[i]), vid, pid);
        impl->location = loc;
    }
    if (n >= 0)
        libusb_free_device_list(list, 1);
    if (!impl->handle) {
        setStatus(result);
        return nullptr;
    }
    impl->events = std::thread([i = impl.get()] { i->runEvents(); });
    setStatus(STATUS_SUCCESS);
    return std::unique_ptr<LibusbBackend>(new LibusbBackend(std::move(impl)));
}

LibusbBackend::LibusbBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LibusbBackend::~LibusbBackend() = default;

UsbSpeed LibusbBackend::Speed() const { return impl_->speed; }
std::string LibusbBackend::Location() const { return impl_->location; }

NTSTATUS LibusbBackend::ControlTransfer(const SetupPacket &s, uint8_t *data, unsigned timeoutMs, size_t *transferred)
{
    int r = libusb_control_transfer(impl_->handle, s.requestType, s.request, s.value, s.index, data, s.length,
                                    timeoutMs);
    if (transferred)
        *transferred = r > 0 ? static_cast<size_t>(r) : 0;
    return StatusFromLibusb(r);
}

NTSTATUS LibusbBackend::SetConfiguration(uint8_t value)
{
    // Setting the active configuration again would reset the device and fail
    // while any kernel driver holds an interface.
    int current = -1;
    if (libusb_get_configuration(impl_->handle, &current) == 0 && current == value)
        return STATUS_SUCCESS;
    return StatusFromLibusb(libusb_set_configuration(impl_->handle, value));
}

bool LibusbBackend::KernelDriverActive(uint8_t number) const
{
    return libusb_kernel_driver_active(impl_->handle, number) == 1;
}

NTSTATUS LibusbBackend::ClaimInterface(uint8_t number)
{
    if (impl_->claimed.count(number))
        return STATUS_SUCCESS;
    if (KernelDriverActive(number)) {
        if (!impl_->options.detachKernelDriver)
            return STATUS_DEVICE_BUSY;
        int r = libusb_detach_kernel_driver(impl_->handle, number);
        if (r < 0)
            return StatusFromLibusb(r);
        impl_->detached.insert(number);
    }
    int r = libusb_claim_interface(impl_->handle, number);
    if (r < 0) {
        if (impl_->detached.erase(number))
            libusb_attach_kernel_driver(impl_->handle, number);
        return StatusFromLibusb(r);
    }
    impl_->claimed.insert(number);
    return STATUS_SUCCESS;
}

NTSTATUS LibusbBackend::ReleaseInterface(uint8_t number)
{
    if (!impl_->claimed.count(number))
        return STATUS_SUCCESS;
    return impl_->release(number);
}

NTSTATUS LibusbBackend::SetAlternateSetting(uint8_t interfaceNumber, uint8_t alternate)
{
    return StatusFromLibusb(libusb_set_interface_alt_setting(impl_->handle, interfaceNumber, alternate));
}

NTSTATUS LibusbBackend::ClearHalt(uint8_t endpoint)
{
    return StatusFromLibusb(libusb_clear_halt(impl_->handle, endpoint));
}

NTSTATUS LibusbBackend::Submit(UsbTransfer &t)
{
    const bool iso = t.type == UsbTransfer::Type::Isochronous;
    const int packets = iso ? static_cast<int>(t.packets.size()) : 0;
    if (iso && (packets == 0 || size_t(packets) * t.packetLength > t.length))
        return STATUS_INVALID_PARAMETER;
    libusb_transfer *lt = libusb_alloc_transfer(packets);
    if (!lt)
        return STATUS_INSUFFICIENT_RESOURCES;
    if (iso) {
        libusb_fill_iso_transfer(lt, impl_->handle, t.endpoint, t.buffer, static_cast<int>(t.length), packets,
                                 &Impl::onTransfer, new Impl::Submitted{impl_.get(), &t}, t.timeoutMs);
        libusb_set_iso_packet_lengths(lt, t.packetLength);
    } else if (t.type == UsbTransfer::Type::Bulk) {
        libusb_fill_bulk_transfer(lt, impl_->handle, t.endpoint, t.buffer, static_cast<int>(t.length),
                                  &Impl::onTransfer, new Impl::Submitted{impl_.get(), &t}, t.timeoutMs);
    } else {
        libusb_fill_interrupt_transfer(lt, impl_->handle, t.endpoint, t.buffer, static_cast<int>(t.length),
                                       &Impl::onTransfer, new Impl::Submitted{impl_.get(), &t}, t.timeoutMs);
    }
    t.status = STATUS_PENDING;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->pending[&t] = lt;
    }
    int r = libusb_submit_transfer(lt);
    if (r < 0) {
        delete static_cast<Impl::Submitted *>(lt->user_data);
        {
            std::lock_guard lock(impl_->mutex);
            impl_->pending.erase(&t);
        }
        libusb_free_transfer(lt);
        t.status = StatusFromLibusb(r);
        return t.status;
    }
    return STATUS_PENDING;
}

void LibusbBackend::Cancel(UsbTransfer &t)
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->pending.find(&t);
    if (it != impl_->pending.end())
        libusb_cancel_transfer(it->second);
}

} // namespace nivcam::usb
