#include "Manifest.h"

#include <gtest/gtest.h>

using corvane::backup::formatManifest;
using corvane::backup::Manifest;
using corvane::backup::parseManifest;

namespace {

const QByteArray Hash(64, 'a');

TEST(Manifest, AnyFileNameSurvivesTheRoundTrip) {
    const Manifest manifest{{QStringLiteral("enigma2/lamedb"), 12, Hash},
                            {QStringLiteral("cfg/with space.cfg"), 0, Hash},
                            {QStringLiteral("cfg/back\\slash\nand line"), 3, Hash},
                            {QStringLiteral("tuxbox/Straße – 東京"), 7, Hash}};
    const QByteArray text = formatManifest(manifest);
    EXPECT_EQ(text.count('\n'), 4);
    const auto parsed = parseManifest(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, manifest);
}

TEST(Manifest, DamagedLinesAreRefused) {
    const QByteArray good = Hash + " 12 enigma2/lamedb\n";
    ASSERT_TRUE(parseManifest(good));
    for (const QByteArray& bad : {
             QByteArray(Hash.left(63) + " 12 enigma2/lamedb\n"),       // short hash
             QByteArray(QByteArray(64, 'G') + " 12 enigma2/lamedb\n"), // not hex
             QByteArray(Hash + " -1 enigma2/lamedb\n"),                // negative size
             QByteArray(Hash + " 1x enigma2/lamedb\n"),                // not a number
             QByteArray(Hash + " 12\n"),                               // no path
             QByteArray(Hash + " 12 \n"),                              // empty path
             QByteArray(Hash + " 12 enigma2/bad\\escape\n"),           // unknown escape
             QByteArray(Hash + " 12 enigma2/trailing\\\n"),            // escape cut short
         })
        EXPECT_FALSE(parseManifest(good + bad)) << bad.constData();
}

} // namespace
