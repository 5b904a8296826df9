// Whole-buffer transfers over host streams that move a few bytes per call,
// fail, or stop taking bytes.

#include "AM_CLAP/AM_ClapStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Runs writeAll and readAll against in-memory fakes. Each test puts a Sink or Source in the
// stream's context beside a callback, which casts it back and updates it. The fake therefore
// carries its state from call to call and must outlive the stream's use.
struct Sink {
    std::string data;
    uint64_t perCall = 3;
    int64_t failAfter = -1; // calls until -1 is returned; -1: never
    bool stall = false;     // accepts 0 bytes
};

int64_t sinkWrite(const AM_Clap::OStream* stream, const void* buffer, uint64_t size)
{
    auto* sink = static_cast<Sink*>(stream->context);
    if (sink->failAfter == 0)
        return -1;
    // Only a positive count goes down, so -1 never reaches the failing 0; a count of 2 lets two
    // calls through and the third returns -1.
    if (sink->failAfter > 0)
        --sink->failAfter;
    if (sink->stall)
        return 0;
    const uint64_t n = std::min(size, sink->perCall);
    sink->data.append(static_cast<const char*>(buffer), n);
    return int64_t(n);
}

struct Source {
    std::string data;
    size_t pos = 0;
    uint64_t perCall = 5;
    bool failAtEnd = false;
};

int64_t sourceRead(const AM_Clap::IStream* stream, void* buffer, uint64_t size)
{
    auto* source = static_cast<Source*>(stream->context);
    if (source->pos == source->data.size() && source->failAtEnd)
        return -1;
    // With nothing left the minimum is 0, so a source without failAtEnd reports its end as a
    // 0-byte read.
    const uint64_t n = std::min<uint64_t>({size, source->perCall, source->data.size() - source->pos});
    std::memcpy(buffer, source->data.data() + source->pos, n);
    source->pos += n;
    return int64_t(n);
}

TEST(ClapStreams, WriteAllLoopsOverShortWrites)
{
    Sink sink;
    AM_Clap::OStream stream{&sink, sinkWrite};
    const std::string text = "probe-state 1\nGain=0.5\n";
    // The 23 bytes need at least eight calls at 3 bytes each, the last taking 2.
    EXPECT_TRUE(AM_Clap::writeAll(&stream, text.data(), text.size()));
    EXPECT_EQ(sink.data, text);
}

TEST(ClapStreams, WriteAllFailsOnErrorsAndStalls)
{
    Sink failing;
    failing.failAfter = 2;
    AM_Clap::OStream failStream{&failing, sinkWrite};
    EXPECT_FALSE(AM_Clap::writeAll(&failStream, "0123456789", 10));

    Sink stalled;
    stalled.stall = true;
    AM_Clap::OStream stallStream{&stalled, sinkWrite};
    // A 0 return has to end the loop, or this call would never come back.
    EXPECT_FALSE(AM_Clap::writeAll(&stallStream, "0123456789", 10));
    EXPECT_FALSE(AM_Clap::writeAll(nullptr, "x", 1));
}

TEST(ClapStreams, ReadAllReadsToTheEndWithinTheLimit)
{
    Source source;
    source.data = std::string(10000, 'a') + "end";
    AM_Clap::IStream stream{&source, sourceRead};
    std::string out;
    ASSERT_TRUE(AM_Clap::readAll(&stream, out, 1 << 20));
    EXPECT_EQ(out, source.data);

    // Too long for the limit, and a stream that fails: refused, output cleared on the next call.
    source.pos = 0;
    // Without the rewind above, the source would still be at its end and give no bytes to exceed
    // the limit.
    EXPECT_FALSE(AM_Clap::readAll(&stream, out, 100));
    Source failing;
    failing.data = "abc";
    failing.failAtEnd = true;
    AM_Clap::IStream failStream{&failing, sourceRead};
    EXPECT_FALSE(AM_Clap::readAll(&failStream, out, 100));
    EXPECT_FALSE(AM_Clap::readAll(nullptr, out, 100));
    EXPECT_TRUE(out.empty());
}

} // namespace
