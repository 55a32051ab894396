// Frame entries and register tables come from a file a user can edit: any
// bytes must parse or be refused without reading past the data.
#include "nivcam/config/frame_entry.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy so that a read past the end is caught by ASan.
    std::vector<uint8_t> copy(data, data + size);
    nivcam::FrameEntry e;
    if (nivcam::NT_SUCCESS(nivcam::ParseFrameEntry(copy, e))) {
        if (!(e.height < e.width && e.width <= nivcam::kFrameEntryMaxWidth))
            std::abort();
        if (e.registers.size() > size / nivcam::kRegisterRecordSize)
            std::abort();
    }
    nivcam::RegisterTable t = nivcam::ParseRegisterTable(copy);
    nivcam::RegisterTable group;
    nivcam::SelectRateGroup(t, size % 9, group);
    if (group.size() > t.size())
        std::abort();
    // What we encode, we read back the same.
    if (nivcam::ParseRegisterTable(nivcam::EncodeRegisterTable(t)) != t)
        std::abort();
    return 0;
}
