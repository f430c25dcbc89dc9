// The glyphs a font's default ligature, kerning and contextual lookups start at, read from
// small substitution and positioning tables built here.
#include "platform/gfx/GlyphContexts.h"

#include <gtest/gtest.h>

#include <QRawFont>
#include <initializer_list>
#include <string>

#include "testsupport/GuiApp.h"

namespace {

// A table built from 16-bit words; `Tag` words carry four letters as two words.
class Table {
public:
  Table& U16(uint16_t v) {
    FBytes += char(v >> 8);
    FBytes += char(v & 0xFF);
    return *this;
  }
  Table& Words(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) U16(w);
    return *this;
  }
  Table& Tag(const char* tag) {
    FBytes.append(tag, 4);
    return *this;
  }
  int Size() const { return int(FBytes.size()); }
  QByteArray Bytes() const { return FBytes; }

private:
  QByteArray FBytes;
};

// A substitution or positioning table: features (tag, lookup indices) over lookups (type,
// subtable words with offsets relative to the subtable).
struct Lookup {
  uint16_t type;
  std::initializer_list<uint16_t> subtable;
};
struct Feature {
  const char* tag;
  std::initializer_list<uint16_t> lookups;
};

QByteArray LayoutTable(std::initializer_list<Feature> features, std::initializer_list<Lookup> lookups) {
  // Header, then an empty script list, the feature list and the lookup list.
  Table featureList;
  featureList.U16(uint16_t(features.size()));
  int at = 2 + 6 * int(features.size());
  for (const Feature& f : features) {
    featureList.Tag(f.tag).U16(uint16_t(at));
    at += 4 + 2 * int(f.lookups.size());
  }
  for (const Feature& f : features) {
    featureList.Words({0, uint16_t(f.lookups.size())});
    for (uint16_t l : f.lookups) featureList.U16(l);
  }
  Table lookupList;
  lookupList.U16(uint16_t(lookups.size()));
  at = 2 + 2 * int(lookups.size());
  for (const Lookup& l : lookups) {
    lookupList.U16(uint16_t(at));
    at += 8 + 2 * int(l.subtable.size());
  }
  for (const Lookup& l : lookups) {
    lookupList.Words({l.type, 0, 1, 8});
    lookupList.Words(l.subtable);
  }
  Table header;
  const uint16_t scripts = 10, featuresAt = 12;
  header.Words({1, 0, scripts, featuresAt, uint16_t(featuresAt + featureList.Size()), 0});
  return header.Bytes() + featureList.Bytes() + lookupList.Bytes();
}

std::string Marked(const std::vector<bool>& glyphs) {
  std::string out;
  for (size_t g = 0; g < glyphs.size(); ++g)
    if (glyphs[g]) out += std::to_string(g) + " ";
  return out;
}

TEST(GlyphContexts, DefaultFeaturesMarkTheGlyphsTheirLookupsStartAt) {
  const QByteArray gsub = LayoutTable(
      {{"liga", {0}}, {"frac", {1}}, {"calt", {2, 3}}, {"vert", {1}}},
      {// A ligature lookup: its coverage (format 1) is the first glyph of each ligature.
       {4, {1, 6, 0, /*coverage*/ 1, 2, 3, 7}},
       // Fractions and vertical forms are not applied to horizontal plain text.
       {1, {2, 6, 0, /*coverage*/ 2, 1, 10, 20, 0}},
       // A chained context (format 3): a backtrack glyph (30) only precedes; the first input
       // glyph (40) starts it.
       {6, {3, 1, 14, 1, 20, 0, 0, /*backtrack*/ 1, 1, 30, /*input*/ 1, 1, 40}},
       // A context (format 3) starting at its first coverage, a range (format 2).
       {5, {3, 2, 0, 10, 20, /*first*/ 2, 1, 44, 45, 0, /*second*/ 1, 1, 46}}});
  const QByteArray gpos = LayoutTable(
      {{"kern", {0}}, {"mark", {1}}},
      {// A kerning pair lookup behind an extension: its coverage holds the pairs' first glyphs.
       {9, {1, 2, 0, 8, /*pair*/ 1, 6, 0, /*coverage*/ 2, 1, 50, 52, 0}},
       // Mark to base: the marks (60) move, the bases (61) do not start it.
       {4, {1, 12, 18, 0, 0, 0, /*marks*/ 1, 1, 60, /*bases*/ 1, 1, 61}}});
  const auto glyphs = ContextGlyphs(gsub, gpos, 64);
  ASSERT_TRUE(glyphs.has_value());
  EXPECT_EQ(Marked(*glyphs), "3 7 40 44 45 50 51 52 60 ");
  // Glyph numbers past the font's count are left out.
  EXPECT_EQ(Marked(*ContextGlyphs(gsub, {}, 8)), "3 7 ");
  EXPECT_EQ(Marked(*ContextGlyphs({}, {}, 4)), "");
}

TEST(GlyphContexts, TablesThatCannotBeReadGiveNothing) {
  const QByteArray gsub = LayoutTable({{"liga", {0}}}, {{4, {1, 6, 0, 1, 2, 3, 7}}});
  // Cut short at every length: none reads past its end, none counts as read.
  for (int size = 1; size < gsub.size(); ++size) {
    EXPECT_FALSE(ContextGlyphs(gsub.left(size), {}, 16).has_value());
  }
  // A coverage of an unknown format.
  EXPECT_FALSE(ContextGlyphs(LayoutTable({{"liga", {0}}}, {{4, {1, 6, 0, 3, 2, 3, 7}}}), {}, 16));
  // Extensions inside extensions are not followed.
  EXPECT_FALSE(ContextGlyphs(LayoutTable({{"liga", {0}}}, {{7, {1, 7, 0, 8, 1, 7, 0, 8}}}), {}, 16));
}

// The installed faces read: the Ming face has ligatures among its default features, the Hei face
// none, and neither starts one at a digit or an ideograph.
TEST(GlyphContexts, InstalledFacesRead) {
  EnsureGuiApp();
  for (const char* family : {"AR PL UMing CN", "WenQuanYi Zen Hei"}) {
    SCOPED_TRACE(family);
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(14);
    const QRawFont face = QRawFont::fromFont(font);
    if (face.familyName() != QLatin1String(family)) GTEST_SKIP() << family << " is not installed";
    const QByteArray maxp = face.fontTable("maxp");
    ASSERT_GE(maxp.size(), 6);
    const auto glyphs = ContextGlyphs(face.fontTable("GSUB"), face.fontTable("GPOS"),
                                      uint8_t(maxp[4]) << 8 | uint8_t(maxp[5]));
    ASSERT_TRUE(glyphs.has_value());
    for (quint32 glyph : face.glyphIndexesForString(QStringLiteral("0123456789.单价元")))
      EXPECT_FALSE(glyphs->at(glyph)) << glyph;
  }
}

}  // namespace
