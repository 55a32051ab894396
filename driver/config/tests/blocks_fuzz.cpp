// The fixed-layout blocks of the driver key: any bytes parse or are refused.
#include "nivcam/config/blocks.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The vector owns exactly size bytes, so under AddressSanitizer a parser that reads beyond its
    // input leaves the heap block and is reported.
    std::vector<uint8_t> copy(data, data + size);
    nivcam::GpioBlock g;
    nivcam::ParseGpioBlock(copy, g);
    nivcam::FifoBlock f;
    nivcam::ParseFifoBlock(copy, f);
    nivcam::PropertyRecord p;
    // The range is checked only after a successful parse. A record with minimum 10 and maximum 5
    // has to be refused, so an accepted one aborts the run.
    if (nivcam::NT_SUCCESS(nivcam::ParsePropertyRecord(copy, p)) && p.minimum > p.maximum)
        std::abort();
    nivcam::AeParameters ae;
    if (nivcam::NT_SUCCESS(nivcam::ParseAeParameters(copy, ae)) && ae.minGainIndex > ae.maxGainIndex)
        std::abort();
    nivcam::SensorGainTable t;
    if (nivcam::NT_SUCCESS(nivcam::ParseSensorGainTable(copy, t)) && t.gains.size() > nivcam::SensorGainTable::kMaxGains)
        std::abort();
    nivcam::TimedAeParameters timed;
    nivcam::ParseTimedAeParameters(copy, timed);
    nivcam::SharpnessCurve c{};
    nivcam::ParseSharpnessCurve(copy, c);
    return 0;
}
