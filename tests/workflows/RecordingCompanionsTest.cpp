#include "RecordingCompanions.h"

#include <gtest/gtest.h>

namespace {

const QString Rec = QStringLiteral("20261213 2015 - Das Erste HD - Tatort – Straße.ts");
const QString Stem = Rec.chopped(3);

TEST(RecordingCompanions, ARecordingTakesTheCompanionsThatExist) {
    const QStringList available{Rec,           Rec + ".meta", Rec + ".ap",    Rec + ".sc",
                                Rec + ".cuts", Stem + ".eit", "other.ts.meta"};
    EXPECT_EQ(
        withRecordingCompanions({Rec}, available),
        (QStringList{Rec, Rec + ".meta", Rec + ".ap", Rec + ".sc", Rec + ".cuts", Stem + ".eit"}));
    EXPECT_EQ(withRecordingCompanions({Rec}, {Rec, Rec + ".cuts"}),
              (QStringList{Rec, Rec + ".cuts"}));
}

TEST(RecordingCompanions, OtherFilesAndRepeatsPassOnce) {
    const QStringList available{Rec, Rec + ".meta", "clip.mkv", ".ts", "a.TS.meta", "a.TS"};
    EXPECT_EQ(withRecordingCompanions({"clip.mkv", Rec + ".meta", Rec, ".ts", "a.TS"}, available),
              (QStringList{"clip.mkv", Rec + ".meta", Rec, ".ts", "a.TS"}));
}

} // namespace
