#include "nivcam/device/camera_device.h"

#include "nivcam/common/log.h"
#include "nivcam/props/filter_properties.h"
#include "nivcam/props/private_properties.h"
#include "nivcam/usb/uvc.h"

#include <system_error>

namespace nivcam {

namespace {

// Chip versions that are the 52 chip whatever the id control says.
bool isChip52Version(uint16_t version)
{
    const uint16_t family = version & 0xFFF0;
    return family == 0x3420 || family == 0x3450 || version == 0x0363 || version == 0x363A;
}

} // namespace

NTSTATUS CameraDevice::Add(std::unique_ptr<usb::UsbBackend> backend, CameraDeviceOptions options,
                           std::unique_ptr<CameraDevice> &device)
{
    device.reset();
    if (!backend || !options.hive)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::unique_ptr<CameraDevice> d(new (std::nothrow) CameraDevice(std::move(backend), std::move(options)));
    if (!d || !d->link_ || !d->power_)
        return STATUS_INSUFFICIENT_RESOURCES;
    device = std::move(d);
    return STATUS_SUCCESS;
}

CameraDevice::CameraDevice(std::unique_ptr<usb::UsbBackend> backend, CameraDeviceOptions options)
    : backend_(std::move(backend)), options_(std::move(options))
{
    link_ = std::make_unique<UsbLink>(*backend_);
    power_ = std::make_unique<PowerManager>(
        *backend_, [this](DevicePowerState n, DevicePowerState o) { return SetPower(n, o); });
}

CameraDevice::~CameraDevice()
{
    stopStatusReader();
    if (power_)
        power_->StopIdling();
    if (factory_)
        factory_->Disable();
    if (started_ && registry_)
        WriteMirrorSettings(*registry_, ctrlValues_.Get(kCtrlMirror), ctrlValues_.Get(kCtrlFlip));
    releaseParts();
    power_.reset();
    link_.reset();
}

// The start's objects, last made first freed, then the interfaces.
void CameraDevice::releaseParts()
{
    statusReader_.reset();
    factory_.reset();
    autoExposure_.reset();
    dispatcher_.reset();
    propertyContext_.reset();
    sensor_.reset();
    sensorConfig_.reset();
    link_->ReleaseInterfaces();
}

NTSTATUS CameraDevice::Start()
{
    std::lock_guard lock(deviceMutex_);
    if (started_)
        return STATUS_SUCCESS;
    if (removed_ || surpriseRemoved_)
        return STATUS_DEVICE_NOT_CONNECTED;
    NTSTATUS s = startSteps();
    if (!NT_SUCCESS(s)) {
        logf("device start failed: %s", statusName(s).c_str());
        abandonStart();
        return s;
    }
    started_ = true;
    return STATUS_SUCCESS;
}

// Undo what a failed start set up, so the device can be started again,
// removed and freed, and a real camera goes back to its kernel driver.
void CameraDevice::abandonStart()
{
    stopStatusReader();
    power_->StopIdling();
    releaseParts();
}

NTSTATUS CameraDevice::startSteps()
{
    // A start after a failed one begins from the device's first state.
    chipId_ = kDefaultChipId;
    chipVersion_ = 0;
    statusPipeSnapshot_ = true;
    stillNoFormatChange_ = false;
    registry_ = std::make_unique<RegistryAccessor>(options_.hive);
    serviceName_ = ReadServiceName(*registry_);
    if (!serviceName_.empty() && !options_.configDir.empty()) {
        // The folder diagnostic frame dumps go to.
        std::error_code ec;
        std::filesystem::create_directories(options_.configDir / "Temp" / serviceName_, ec);
    }
    settings_ = ReadDeviceSettings(*registry_);

    NTSTATUS s = link_->Configure(settings_.workMode, options_.configDir);
    if (!NT_SUCCESS(s))
        return s;
    // A still switch on a full-speed link keeps the format.
    if (!link_->HighSpeed())
        stillNoFormatChange_ = true;

    if (s = identifyChip(); !NT_SUCCESS(s))
        return s;

    sensorConfig_ = std::make_unique<SensorConfig>(*registry_, *link_, settings_.workMode);
    sensorConfig_->SetBusyHook([this] { power_->SetBusy(true); });
    sensor_ = CreateSensorObject(settings_.workMode, chipId_, *link_, sensorConfig_.get());
    if (!sensor_)
        return STATUS_NO_MEMORY;
    if (s = sensorConfig_->IdentifySensor(); !NT_SUCCESS(s))
        return s;
    if (s = sensorConfig_->LoadFrameEntries(); !NT_SUCCESS(s))
        return s;

    if (power_->Init(settings_.selectiveSuspend()))
        power_->StartIdling();

    configuration_ = sensorConfig_->ReadConfiguration();
    ctrlValues_.LoadFrom(configuration_);

    if (statusReaderApplies() && configuration_.gpioSnapShot.enabled())
        startStatusReader();

    // The steps above do not stop for a chip that stopped answering; a
    // camera unplugged meanwhile must not look started.
    uint8_t probe = 0;
    if (link_->ReadRegister(0xB00A, probe) == STATUS_DEVICE_NOT_CONNECTED)
        return STATUS_DEVICE_NOT_CONNECTED;

    ks::FilterDescriptor descriptor;
    descriptor.pins.push_back({ks::PinCategory::Capture, {}, 2});
    if (settings_.pinCount() == 2)
        descriptor.pins.push_back({ks::PinCategory::Still, {}, 1});
    PropertyHooks hooks = hooks_;
    auto chained = hooks.bandwidthChanged;
    hooks.bandwidthChanged = [this, chained](uint32_t bandwidth) {
        link_->SetBandwidth(bandwidth);
        if (chained)
            chained(bandwidth);
    };
    propertyContext_.reset(new PropertyContext{*link_, *registry_, ctrlValues_, *sensor_, sensorConfig_.get(),
                                               settings_.workMode, chipId_, link_->HighSpeed(),
                                               settings_.pinCount(), std::move(hooks)});
    dispatcher_ = BuildPropertyDispatcher(*propertyContext_);
    if (!dispatcher_)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The private set read "Settings\Bandwidth" as it was made.
    if (auto *priv = dispatcher_->Find<PrivatePropertyProvider>())
        link_->SetBandwidth(priv->Bandwidth());
    descriptor.propertyHandler = [this](PropertyRequest &r) { return dispatcher_->Dispatch(r); };
    factory_ = std::make_unique<ks::FilterFactory>(
        std::move(descriptor),
        ks::FilterFactory::Callbacks{[this]() -> NTSTATUS {
                                         if (removed_ || surpriseRemoved_)
                                             return STATUS_DEVICE_NOT_CONNECTED;
                                         power_->FilterOpened();
                                         return STATUS_SUCCESS;
                                     },
                                     [this] { power_->FilterClosed(); }});

    autoExposure_ = CreateAutoExposure(*propertyContext_, *dispatcher_);
    if (!autoExposure_)
        return STATUS_INSUFFICIENT_RESOURCES;
    return STATUS_SUCCESS;
}

NTSTATUS CameraDevice::identifyChip()
{
    const uint32_t mode = settings_.workMode;
    if (mode == 128 || mode == 129)
        return STATUS_SUCCESS;
    NTSTATUS s = STATUS_SUCCESS;
    if (mode == 130) {
        s = link_->WriteRegister(0x8104, 0);
    } else if (mode >= 1 && mode <= 3) {
        s = link_->WriteRegister(0xB016, 0);
        if (NT_SUCCESS(s))
            s = link_->WriteRegister(0xB017, 0);
        if (NT_SUCCESS(s))
            s = link_->WriteRegister(0x8104, 1);
    }
    if (!NT_SUCCESS(s))
        return s;

    // Chips that know their id answer control 7 of unit 4.
    const auto &t = link_->Topology();
    uint8_t len[2] = {};
    bool haveId = false;
    if (NT_SUCCESS(link_->ClassRequest(uvc::kGetLen, 7, t.controlInterface, 4, 2, len))) {
        const uint16_t n = static_cast<uint16_t>(len[0] | len[1] << 8);
        if (n >= 4 && n <= 64) {
            std::vector<uint8_t> id(n);
            if (NT_SUCCESS(link_->ClassRequest(uvc::kGetCur, 7, t.controlInterface, 4, n, id.data()))) {
                chipId_ = id[3];
                haveId = true;
            }
        }
    }
    uint8_t v = 0;
    if (!haveId && NT_SUCCESS(link_->ReadRegister(0x811A, v))) {
        chipId_ = 52;
        uint8_t firmware = 0;
        if (NT_SUCCESS(link_->ReadRegister(0x811D, firmware)) && firmware >= 30)
            statusPipeSnapshot_ = false;
    }

    // A chip that cannot tell its version is not one this driver can run.
    uint8_t hi = 0, lo = 0;
    if (s = link_->ReadRegister(0xB00B, hi); !NT_SUCCESS(s))
        return s;
    if (s = link_->ReadRegister(0xB00A, lo); !NT_SUCCESS(s))
        return s;
    chipVersion_ = static_cast<uint16_t>(hi << 8 | lo);
    if (isChip52Version(chipVersion_))
        chipId_ = 52;

    if (chipVersion_ == 0x332F && mode == 130) {
        for (uint16_t i = 0; i < 5; ++i) {
            uint8_t b = 0;
            if (NT_SUCCESS(link_->ReadByteStore(37 + i, b)) && NT_SUCCESS(link_->WriteRegister(0x8025 + i, b)))
                link_->ReadRegister(0x8025 + i, b);
        }
    }
    logf("chip %u, version 0x%04X", chipId_, chipVersion_);
    return STATUS_SUCCESS;
}

bool CameraDevice::statusReaderApplies() const
{
    return chipId_ == 52 && settings_.workMode < 128 && statusPipeSnapshot_;
}

void CameraDevice::startStatusReader()
{
    const auto &info = link_->ControlInfo();
    const auto *vc = link_->Configuration().find(info.topology.controlInterface, 0);
    // The reader needs the control interface's single interrupt pipe.
    if (!vc || vc->endpoints.size() != 1 || !info.interruptEndpoint)
        return;
    statusReader_ = std::make_unique<StatusReader>(*backend_, info.interruptEndpoint, info.interruptMaxPacketSize,
                                                   info.topology.streamingInterface,
                                                   [this] { return !removed_ && !surpriseRemoved_; });
    if (NTSTATUS s = statusReader_->Start(); !NT_SUCCESS(s)) {
        logf("status interrupt reader not started: %s", statusName(s).c_str());
        statusReader_.reset();
    }
}

void CameraDevice::stopStatusReader()
{
    if (statusReader_ && statusReader_->Running())
        statusReader_->Stop();
}

void CameraDevice::Stop()
{
    std::lock_guard lock(deviceMutex_);
    if (!removed_ && !surpriseRemoved_ && statusReaderApplies())
        stopStatusReader();
}

void CameraDevice::Remove()
{
    std::lock_guard lock(deviceMutex_);
    if (statusReaderApplies())
        stopStatusReader();
    removed_ = true;
    if (power_->IdlingActive()) {
        power_->StopIdling();
        power_->WakeToD0();
    }
    if (factory_)
        factory_->Disable();
    link_->ReleaseInterfaces();
}

void CameraDevice::SurpriseRemoval()
{
    std::lock_guard lock(deviceMutex_);
    surpriseRemoved_ = true;
    power_->StopIdling();
    stopStatusReader();
    if (factory_)
        factory_->Disable();
}

NTSTATUS CameraDevice::SetPower(DevicePowerState newState, DevicePowerState oldState)
{
    const uint32_t mode = settings_.workMode;
    if (newState == PowerDeviceD3 && power_->IdlingActive()) {
        power_->SetSystemPoweringDown(true);
        power_->StopIdling();
        idlingMustRestart_ = true;
    }
    if (newState > PowerDeviceD0 && oldState > PowerDeviceD0)
        return STATUS_SUCCESS;
    if (mode == 130 && (newState == PowerDeviceD2 || newState == PowerDeviceD3))
        link_->WriteRegister(0xB005, 0xFF);
    if (newState == PowerDeviceD0) {
        backend_->SetSuspended(false);
        power_->SetSystemPoweringDown(false);
        if (mode != 0 && mode != 130) {
            link_->WriteRegister(0x8104, 1);
            link_->WriteRegister(0x8108, 0);
        }
        powered_ = true;
        // Busy only marked the time away from D0; a stream marks its own.
        power_->SetBusy(false);
        powerUp_.Set();
        if (power_->SelectiveSuspendPossible() && !power_->IdlingActive() && oldState == PowerDeviceD3 &&
            !removed_ && !surpriseRemoved_) {
            idlingMustRestart_ = false;
            power_->RecordState(PowerDeviceD0);
            power_->StartIdling();
        }
        if (oldState == PowerDeviceD3)
            returnedFromD3_ = true;
        power_->RecordState(PowerDeviceD0);
        return STATUS_SUCCESS;
    }
    power_->SetBusy(true);
    powered_ = false;
    powerUp_.Clear();
    power_->RecordState(newState);
    if (newState == PowerDeviceD2) {
        // Selective suspend: the link itself sleeps.
        backend_->SetSuspended(true);
    }
    return STATUS_SUCCESS;
}

NTSTATUS CameraDevice::OpenFilter(std::unique_ptr<ks::Filter> &filter)
{
    if (!factory_)
        return STATUS_INVALID_DEVICE_STATE;
    return factory_->Open(filter);
}

} // namespace nivcam
