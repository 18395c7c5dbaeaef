#include "TransferRate.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferRate, TextsOfRateAndTimeLeft) {
    const struct {
        double rate;
        std::int64_t left;
        const char* text;
    } cases[] = {
        {512, -1, "512 B/s"},
        {1536, 1536 * 61, "1.5 KB/s, 1:01 left"},
        {12.25 * 1024 * 1024, 0, "12.3 MB/s, 0:00 left"},
        {1024 * 1024, 1024 * 1024 * 3725LL, "1.0 MB/s, 1:02:05 left"},
        {100, 1, "100 B/s, 0:01 left"}, // a part of a second is a whole one
    };
    for (const auto& c : cases)
        EXPECT_EQ(transferRateText(c.rate, c.left).toStdString(), c.text);
}

} // namespace
