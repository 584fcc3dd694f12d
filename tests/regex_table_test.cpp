/*
 * Checks the Regex table, a set of named patterns built around one language alternation. The
 * helpers build that alternation from a list of codes, and most tests read one shared table,
 * copying it when they need to change a member. The tests go from structure (which patterns exist,
 * in what order, how they are looked up and shared by copies) to what single patterns find in
 * sample names. They then hold the languages pattern against the same expression written out in
 * full, and finally run all patterns over real names to check the quick test that rules a pattern
 * out by a name's characters alone.
 */
#include "modules/regex_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace {

// The language alternation as the settings object builds it: every code, every ordered pair
// joined by "\+", then the triple English form.
std::string alternation(const std::vector<std::string>& codes) {
  // For En and Fr the result is En|Fr|En\+En|En\+Fr|Fr\+En|Fr\+Fr|En\+En\+En: n codes give n + n*n
  // + 1 parts, here 7. A code is paired with itself too, and pairs are grouped by their first
  // code. Tests below depend on this exact shape, so the order of the loops matters.
  std::vector<std::string> parts = codes;
  for (const auto& first : codes) {
    for (const auto& second : codes) parts.push_back(first + R"(\+)" + second);
  }
  parts.push_back(R"(En\+En\+En)");
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : "|") + part;
  return joined;
}

// The codes of the shipped program data when it lists languages, else a small set.
std::vector<std::string> program_data_codes() {
  std::filesystem::path file = test_support::source_dir() / "config" / "internal-config.json";
  std::ifstream in(file);
  if (in) {
    // With exceptions turned off, a broken file gives a discarded value, for which is_object() is
    // false, so the function falls through to the fixed set instead of throwing.
    auto data = nlohmann::ordered_json::parse(in, nullptr, false);
    // The key is looked for before data["languages"] is used, because that operator would insert a
    // missing key as null. An empty list is passed over as well: callers take front() and back()
    // of the result.
    if (data.is_object() && data.contains("languages") && data["languages"].is_object() && !data["languages"].empty()) {
      std::vector<std::string> codes;
      for (const auto& [name, code] : data["languages"].items()) codes.push_back(code.get<std::string>());
      return codes;
    }
  }
  return {"En", "Fr", "De", "Es", "It", "Ja", "Zh", "Ko", "Pt", "Nl", "Sv"};
}

// Built at the first call and shared from then on, so the tests pay for one construction. It is
// handed out as const: a test that sets a member must work on a copy, or it would change what the
// others see.
const Regex& table() {
  static const Regex regex(alternation({"En", "Fr", "De", "Ja"}));
  return regex;
}

// Gives the whole matched text, or nullopt when there is no match, which keeps "not found" apart
// from a match of empty text. The match is given the subject again to cut its text out, so it must
// be the same string that was searched.
std::optional<std::string> first_match(const PatternPtr& pattern, const std::string& subject) {
  auto match = pattern->search(subject);
  if (!match) return std::nullopt;
  return match->group(subject);
}

}  // namespace

TEST(RegexTableTest, CompilesWholeTableWithProgramDataLanguages) {
  std::vector<std::string> codes = program_data_codes();
  Regex regex(alternation(codes));
  // An entry holds either one pattern or a pointer to a tuple of patterns, and the two branches
  // below take one kind each.
  for (const auto& [name, entry] : regex.fields()) {
    SCOPED_TRACE(name);
    // This one field is listed but stays null until a caller sets it, so it must be skipped before
    // the null check that the other single patterns have to pass.
    if (name == "region_order_default") {
      EXPECT_EQ(std::get<PatternPtr>(entry), nullptr);
      continue;
    }
    // The fixed expressions compile on first use: make each one compile here.
    if (const auto* pattern = std::get_if<PatternPtr>(&entry)) {
      ASSERT_NE(*pattern, nullptr);
      // The count itself is of no interest: asking for it forces the compilation, and an invalid
      // expression would throw here with the field's name in the trace.
      EXPECT_NO_THROW((*pattern)->group_count());
    } else {
      const PatternTuple* members = std::get<const PatternTuple*>(entry);
      ASSERT_NE(members, nullptr);
      EXPECT_FALSE(members->empty());
      for (const auto& member : *members) {
        ASSERT_NE(member, nullptr);
        EXPECT_NO_THROW(member->group_count());
      }
    }
  }
  // With the fixed set the tags are (En,Sv) and (En+Sv). The first is two codes with a comma
  // between them, the second needs the pair En\+Sv from the alternation. Taking the first and last
  // code shows that both ends of the list got in.
  std::string tag = "(" + codes.front() + "," + codes.back() + ")";
  EXPECT_TRUE(regex.languages->contains("Title (USA) " + tag)) << tag;
  EXPECT_TRUE(regex.languages->contains("Title (USA) (" + codes.front() + "+" + codes.back() + ")"));
}

TEST(RegexTableTest, TuplesHoldTheNamedPatternsInOrder) {
  const Regex& r = table();
  // These four tuples have members without a name of their own here, so only their sizes are
  // checked; some members are tried by index in PatternsMatchTheirTags.
  EXPECT_EQ(r.addons.size(), 2u);
  EXPECT_EQ(r.dates.size(), 9u);
  EXPECT_EQ(r.demos.size(), 10u);
  EXPECT_EQ(r.video.size(), 5u);
  EXPECT_EQ(r.preproduction, (PatternTuple{r.alpha, r.beta, r.proto, r.preprod, r.dev}));
  EXPECT_EQ(r.unl_group, (PatternTuple{r.aftermarket, r.pirate, r.unlicensed}));
  EXPECT_EQ(r.mpal, (PatternTuple{r.mpal_1}));
  // ntsc_pal closes both this tuple and the next one, so a tag such as (NTSC-PAL) counts for
  // either system.
  EXPECT_EQ(r.ntsc, (PatternTuple{r.ntsc_1, r.ntsc_2, r.ntsc_pal}));
  EXPECT_EQ(r.pal, (PatternTuple{r.pal_1, r.pal_2, r.ntsc_pal}));
  EXPECT_EQ(r.pal_60hz, (PatternTuple{r.pal_60}));
  EXPECT_EQ(r.secam, (PatternTuple{r.secam_1, r.secam_2}));
  // The order is part of the check. beta stands at index 21, after the version, code and serial
  // patterns, and a pattern added before it moves the indexes used below and in the test of
  // copies.
  PatternTuple versions{r.nintendo_mastering_code,
                        r.nintendo_3ds_product_code,
                        r.fmtowns_version,
                        r.dreamcast_version,
                        r.version,
                        r.long_version,
                        r.famicom_disk_system_version,
                        r.hyperscan_version,
                        r.revision,
                        r.sega_panasonic_ring_code,
                        r.sega_ringedge_serial,
                        r.nec_mastering_code,
                        r.ps_firmware,
                        r.ps1_2_id,
                        r.ps3_id,
                        r.ps3_digital_id,
                        r.ps4_id,
                        r.ps5_id,
                        r.psp_id,
                        r.ps_vita_id,
                        r.benesse_id,
                        r.beta,
                        r.alpha,
                        r.proto,
                        r.preprod,
                        r.dev,
                        r.build,
                        r.alt};
  EXPECT_EQ(r.versions, versions);
  EXPECT_EQ(r.versions.size(), 28u);
  // The members are the named objects themselves, so identity tells them apart.
  EXPECT_EQ(r.versions[21].get(), r.beta.get());
  // Index 22 is alpha: here beta comes before alpha, while preproduction lists alpha first.
  EXPECT_NE(r.versions[22].get(), r.beta.get());
}

// A copy points to the same compiled patterns but owns its tuples. A lookup on the copy must
// therefore return the address of the copy's own tuple; an address kept from the source table
// would dangle once that table is gone.
TEST(RegexTableTest, CopiesShareTheCompiledPatterns) {
  Regex copy = table();
  EXPECT_EQ(copy.beta, table().beta);
  EXPECT_EQ(copy.versions[21], copy.beta);
  EXPECT_EQ(std::get<const PatternTuple*>(copy.get("pal")), &copy.pal);
}

// The lookups differ in how they answer a name that does not fit. get returns monostate for an
// unknown name, pattern and tuple return null when the name belongs to the other kind, and
// patterns returns a list either way: a single pattern is wrapped in a list of one, and an unknown
// name gives an empty list.
TEST(RegexTableTest, LookupByName) {
  const Regex& r = table();
  const PatternTuple* pal_60hz = r.tuple("pal_60hz");
  ASSERT_NE(pal_60hz, nullptr);
  // The tuple pal_60hz and the single pattern pal_60 are separate fields with similar names; the
  // first holds just the second.
  EXPECT_EQ(*pal_60hz, (PatternTuple{r.pal_60}));
  ASSERT_NE(r.tuple("pal"), nullptr);
  EXPECT_EQ(r.tuple("pal")->size(), 3u);
  EXPECT_EQ(std::get<PatternPtr>(r.get("beta")), r.beta);
  EXPECT_EQ(std::get<const PatternTuple*>(r.get("versions")), &r.versions);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r.get("no_such_field")));
  EXPECT_EQ(r.pattern("versions"), nullptr);
  EXPECT_EQ(r.tuple("beta"), nullptr);
  for (const char* name : {"mpal", "ntsc", "pal", "pal_60hz", "secam"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(r.patterns(name).empty());
  }
  EXPECT_EQ(r.patterns("alt"), (PatternTuple{r.alt}));
  EXPECT_TRUE(r.patterns("nothing").empty());
}

TEST(RegexTableTest, RegionPatternIsSetAfterConstruction) {
  // A copy, since the shared table must keep its null for the other tests; the last line checks
  // that setting the member here did not reach it.
  Regex regex = table();
  // Finds a tag that has one of the three regions at any place in its list: in (Japan, USA) the
  // first group takes "Japan, " and the middle one USA.
  regex.region_order_default = std::make_shared<const Pattern>(R"(\((?:\w*,\s)*(?:USA|Europe|Export)(?:,\s\w*)*\))");
  EXPECT_EQ(regex.pattern("region_order_default"), regex.region_order_default);
  EXPECT_EQ(table().region_order_default, nullptr);
}

TEST(RegexTableTest, PatternsMatchTheirTags) {
  const Regex& r = table();
  struct Case {
    PatternPtr pattern;
    std::string name;
    std::string subject;
    // The exact text of the match, including a leading space or dash where the pattern takes it
    // along, or nullopt when the pattern must not match at all.
    std::optional<std::string> expected;
  };
  // Near misses stand beside the hits. (Version 1.0) is not for version, because long_version
  // covers the spelled-out form, and long_version in turn leaves "Version 2-Player" alone, as that
  // number is part of the title. The date labels count from 1 and the indexes from 0, so "date 6"
  // is dates[5].
  const std::vector<Case> cases = {
      {r.alpha, "alpha", "Title (Japan) (Early Alpha 2)", "(Early Alpha 2)"},
      {r.beta, "beta", "Title (USA) (beta 3)", "(beta 3)"},
      {r.proto, "proto", "Title (USA) (Prototype)", "(Prototype)"},
      {r.preprod, "preprod", "Title (Europe) (Pre-production)", "(Pre-production)"},
      {r.dev, "dev", "Title (USA) (Debug Build)", "(Debug Build)"},
      {r.version, "version", "Title (USA) (v1.0)", "(v1.0)"},
      {r.version, "version", "Title (USA) (V2.0)", "(V2.0)"},
      {r.version, "version", "Title (USA) (Version 1.0)", std::nullopt},
      {r.version, "version", "Title (USA) (V.Smile)", std::nullopt},
      {r.long_version, "long_version", "Title (Version 1.1) (USA)", " (Version 1.1)"},
      {r.long_version, "long_version", "Title v2 (USA)", " v2"},
      {r.long_version, "long_version", "Title Version 1.2 (USA)", " Version 1.2"},
      {r.long_version, "long_version", "Title - Version 2 (USA)", " - Version 2"},
      {r.long_version, "long_version", "Title Version 2-Player (USA)", std::nullopt},
      {r.long_version, "long_version", "Title Version Vol. 2 (USA)", std::nullopt},
      {r.long_version, "long_version", "Title Version", std::nullopt},
      {r.revision, "revision", "Title (USA) (REV-B)", "(REV-B)"},
      {r.revision, "revision", "Title (USA) (Rev)", "(Rev)"},
      {r.revision, "revision", "Title (USA) (Review Code)", std::nullopt},
      {r.build, "build", "Title (USA) (Build 1234)", "(Build 1234)"},
      {r.famicom_disk_system_version, "famicom_disk_system_version", "Title (Japan) (DV 12)", "(DV 12)"},
      {r.fmtowns_version, "fmtowns_version", "Title V1.1 L10 (Japan)", " V1.1 L10"},
      {r.fmtowns_version, "fmtowns_version", "Title Version 2.1 Level 3 (Japan)", " Version 2.1 Level 3"},
      {r.dreamcast_version, "dreamcast_version", "Title (Japan) (V10 L01)", "V10 L01"},
      {r.hyperscan_version, "hyperscan_version", "Title (USA) (USE2)", "(USE2)"},
      {r.nec_mastering_code, "nec_mastering_code", "Title (Japan) (FAAT, SABS)", "(FAAT, SABS)"},
      {r.nintendo_mastering_code, "nintendo_mastering_code", "Title (USA) (ABXE)", "(ABXE)"},
      {r.nintendo_3ds_product_code, "nintendo_3ds_product_code", "Title (CTR-N-A7AE)", std::nullopt},
      {r.nintendo_3ds_product_code, "nintendo_3ds_product_code", "Title :CTR-N-A7AE)", ":CTR-N-A7AE)"},
      {r.ps_firmware, "ps_firmware", "Title (Japan) (FW1.50)", "(FW1.50)"},
      {r.ps1_2_id, "ps1_2_id", "Title (USA) (SLUS-01234)", "(SLUS-01234)"},
      {r.ps3_id, "ps3_id", "Title (USA) (BLUS-30001)", "(BLUS-30001)"},
      {r.ps3_digital_id, "ps3_digital_id", "Title (USA) (NPUB-30001)", "(NPUB-30001)"},
      {r.ps4_id, "ps4_id", "Title (USA) (CUSA-00001)", "(CUSA-00001)"},
      {r.ps5_id, "ps5_id", "Title (USA) (PPSA-01234)", "(PPSA-01234)"},
      {r.psp_id, "psp_id", "Title (USA) (ULUS-10001)", "(ULUS-10001)"},
      {r.ps_vita_id, "ps_vita_id", "Title (USA) (PCSE00001)", "(PCSE00001)"},
      {r.sega_panasonic_ring_code, "sega_panasonic_ring_code", "Title (Japan) (12A, 34B)", "(12A, 34B)"},
      {r.sega_panasonic_ring_code, "sega_panasonic_ring_code", "Title (Japan) (RE-2)", "(RE-2)"},
      {r.sega_panasonic_ring_code, "sega_panasonic_ring_code", "Title (Japan) (R)", "(R)"},
      {r.sega_ringedge_serial, "sega_ringedge_serial", "Title (Japan) (DVR-1234)", "(DVR-1234)"},
      {r.benesse_id, "benesse_id", "Title (Japan) (4BC012 - 4BF13DCB)", " (4BC012 - 4BF13DCB)"},
      {r.benesse_id_singular, "benesse_id_singular", "4BF13DCB", "4BF13DCB"},
      {r.mpal_1, "mpal_1", "Title (Brazil) (MPAL)", "(MPAL)"},
      {r.ntsc_2, "ntsc_2", "Title [NTSC-U]", "[NTSC-U]"},
      {r.ntsc_pal, "ntsc_pal", "Title (NTSC-PAL)", "(NTSC-PAL)"},
      {r.pal_1, "pal_1", "Title - PAL (Europe)", " - PAL"},
      {r.pal_1, "pal_1", "Title (PAL 50Hz)", "(PAL 50Hz)"},
      {r.pal_2, "pal_2", "Title [PAL]", "[PAL]"},
      {r.pal_2, "pal_2", "Title [PALP]", std::nullopt},
      {r.pal_60, "pal_60", "Title (Europe) (PAL 60Hz)", "(PAL 60Hz)"},
      {r.secam_2, "secam_2", "Title [SECAM]", "[SECAM]"},
      {r.oem, "oem", "Title (USA) (Dell OEM)", "(Dell OEM)"},
      {r.programs, "programs", "Sample Program Disc (Japan)", "Sample Program"},
      {r.promotional, "promotional", "Title EPK (USA)", "EPK"},
      {r.review, "review", "Title (USA) (Review Kit 2)", "(Review Kit 2)"},
      {r.sega32x, "sega32x", "Title (USA) (Mega-CD 32X)", "(Mega-CD 32X)"},
      {r.bios, "bios", "[BIOS] Console (USA)", "[BIOS]"},
      {r.bad, "bad", "Title (USA) [B]", "[B]"},
      {r.languages, "languages", "Title (Europe) (En,Fr,De)", "(En,Fr,De)"},
      {r.languages, "languages", "Title (Japan) (En, Ja)", "(En, Ja)"},
      {r.languages, "languages", "Title (Europe) (En+Fr)", "(En+Fr)"},
      {r.languages, "languages", "Title ()", "()"},
      {r.languages, "languages", "Title (USA)", std::nullopt},
      {r.dates[0], "date 1", "Title (19980512)", "(19980512)"},
      {r.dates[5], "date 6", "Title (1998-05-xx)", "(1998-05-xx)"},
      {r.dates[6], "date 7", "Title (~1998-xx-xx)", "(~1998-xx-xx)"},
      {r.dates[7], "date 8", "Title (May,1998)", "(May,1998)"},
      {r.dates[7], "date 8", "Title (may, 1998)", "(may, 1998)"},
      {r.dates[8], "date 9", "Title (05-12)", "(05-12)"},
      {r.demos[0], "demo", "Title (USA) (Playable Demo, v2)", "(Playable Demo, v2)"},
      {r.demos[9], "kiosk", "Title (USA) (Kiosk)", "(Kiosk)"},
      {r.addons[0], "addon", "Title (USA) (Addon for XBLA)", "(Addon for XBLA)"},
      {r.addons[0], "addon", "Title (USA) (addon)", std::nullopt},
      {r.video[4], "video", "Title (USA) (E3 2005 Video)", "(E3 2005 Video)"},
  };
  for (const auto& c : cases) {
    // Several cases share a pattern, so the trace needs the subject as well as the name to tell
    // which one failed.
    SCOPED_TRACE(c.name + ": " + c.subject);
    EXPECT_EQ(first_match(c.pattern, c.subject), c.expected);
  }
}

// The second part leaves a group open. The fixed expressions wait for their first use, but this
// one comes from outside, so the constructor itself must throw and not some later search.
TEST(RegexTableTest, InvalidLanguageAlternationIsRefused) { EXPECT_THROW(Regex("En|Fr("), RegexError); }

TEST(RegexTableTest, LanguagePatternFindsWhatTheFullAlternationFinds) {
  const std::string full = alternation(program_data_codes());
  Regex regex(full);
  // Without the string quoting this reads \(((codes)(,\s?)?)*\). Group 1 is one round, group 2 its
  // code and group 3 its comma with at most one space. The star allows no round at all, so ()
  // matches, and the optional comma lets (En,) and (EnFr) match too.
  const Pattern long_form(R"re(\((()re" + full + R"re()(,\s?)?)*\))re");
  // The table shows the expression built from the alternation it was given.
  EXPECT_EQ(regex.languages->expression(), long_form.expression());
  // No expected results are written down, because long_form is the reference: a new subject can be
  // added as it is. Some are there to fail: in (En+Fr+De) a round takes En+Fr, and no further
  // round can begin with a plus.
  const std::vector<std::string> subjects = {"Title (Europe) (En,Fr,De)",
                                             "Title (En+Fr)",
                                             "Title (En+En+En)",
                                             "Title (En+Fr+De)",
                                             "Title (En, Fr)",
                                             "Title ()",
                                             "Title (En,)",
                                             "Title (Fr-CA,En)",
                                             "Title (En) (Fr,De)",
                                             "Title (EnFr)",
                                             "Title (En ,Fr)",
                                             "Title (En,\u00a0Fr)",
                                             "Title (Zh-Hans+En)",
                                             "Title (En+)",
                                             "Title (+En)",
                                             "Title (En,Fr (Ja)",
                                             "Title (En-GB,Pt-BR)",
                                             "Title (En-G)",
                                             "Title (USA) (En,Ja) (Rev 1)",
                                             "(En)(Fr)",
                                             "Title (en)",
                                             "Title (En,,Fr)",
                                             "Title (En+En+En+En)",
                                             "Title ((En))",
                                             "Title (En",
                                             "Title (Disc 1) (Zh-Hant,Ko)"};
  for (const std::string& subject : subjects) {
    SCOPED_TRACE(subject);
    std::optional<RegexMatch> expected = long_form.search(subject);
    std::optional<RegexMatch> found = regex.languages->search(subject);
    // This has to stop the subject on a difference, since the lines below dereference both
    // matches. The same goes for the group counts, which bound the loop.
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (!expected) continue;
    ASSERT_EQ(found->groups.size(), expected->groups.size());
    // Equal whole matches are not enough. A repeated group keeps the text of its last round, so in
    // (En,Fr,De) group 2 ends as De, and a shorter expression has to leave the same text in each
    // group.
    for (std::size_t group = 0; group < expected->groups.size(); ++group)
      EXPECT_EQ(found->group(subject, group), expected->group(subject, group)) << "group " << group;
  }
}

TEST(RegexTableTest, UnusualLanguageAlternationIsCompiledAsGiven) {
  // Not the usual codes-then-pairs shape: the expression is compiled as it stands.
  Regex regex("En|Fr|(?:De|Ja)");
  // The first round takes Ja through the inner group and the comma after it, the second takes En.
  EXPECT_EQ(first_match(regex.languages, "Title (Ja,En)"), "(Ja,En)");
  // No pair is listed, so nothing can take the plus. A match here would mean that pairs had been
  // added to what the caller gave.
  EXPECT_EQ(first_match(regex.languages, "Title (En+Fr)"), std::nullopt);
}

TEST(RegexTableTest, NearlyUsualLanguageAlternationsFindWhatTheyList) {
  // One part off the usual shape: the short form would find other texts (it always holds
  // "En+En+En" and every pair of the codes), so each must be compiled as given and find just
  // what its own parts find.
  struct Case {
    std::string name;
    std::string alternation;
    std::string listed;      // found only through the odd part
    std::string not_listed;  // found by none of its parts
  };
  // The first three have 7 parts, just what two codes call for (2 + 4 + 1), so counting the parts
  // cannot tell them from the usual shape: the parts themselves have to be compared. The last has
  // 8. In the third, F. matches Fx as an expression but is no plain code.
  const std::vector<Case> cases = {
      {"last part other", R"(En|Fr|En\+En|En\+Fr|Fr\+En|Fr\+Fr|De)", "Title (De)", "Title (En+En+En)"},
      {"pair of another code", R"(En|Fr|En\+En|En\+De|Fr\+En|Fr\+Fr|En\+En\+En)", "Title (En+De)", "Title (En+Fr)"},
      {"code not plain", R"(En|F.|En\+En|En\+F.|F.\+En|F.\+F.|En\+En\+En)", "Title (Fx)", "Title (Fr-CA)"},
      {"one part too many", R"(En|Fr|En\+En|En\+Fr|Fr\+En|Fr\+Fr|En\+En\+En|De)", "Title (De)", "Title (Ja)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Regex regex(c.alternation);
    // "Title " is 6 characters long, so "Title (De)" leaves "(De)", the tag that must be found.
    EXPECT_EQ(first_match(regex.languages, c.listed), c.listed.substr(6));
    EXPECT_EQ(first_match(regex.languages, c.not_listed), std::nullopt);
  }
}

TEST(RegexTableTest, NoPatternIsRuledOutOfARealNameItIsFoundIn) {
  // Whatever a name's characters rule out (Pattern::may_occur_in) must not be found in it: every
  // pattern of the table and every expression of the program data's tag lists, in either case
  // mode, against a sample of the real title names of every system.
  const std::filesystem::path names_dir = std::filesystem::path(PELLIX_SHARED_DATA_DIR) / "names";
  std::error_code error;
  // The overload with an error code gives false for a folder that is absent or cannot be read, so
  // the test is skipped on a machine without the sample instead of failing.
  if (!std::filesystem::is_directory(names_dir, error)) GTEST_SKIP() << "no " << names_dir;
  std::vector<PatternPtr> patterns;
  const Regex regex(alternation(program_data_codes()));
  for (const auto& [name, entry] : regex.fields()) {
    if (const auto* pattern = std::get_if<PatternPtr>(&entry)) {
      // The region pattern is still null here and has to stay out, since the loop below
      // dereferences each pointer. A pattern that is in several tuples is collected more than
      // once, which does no harm: it counts equally on both sides of the last check.
      if (*pattern) patterns.push_back(*pattern);
    } else if (const auto* members = std::get_if<const PatternTuple*>(&entry)) {
      for (const PatternPtr& member : **members) patterns.push_back(member);
    }
  }
  std::ifstream program_data(test_support::source_dir() / "config" / "internal-config.json");
  // Unlike in program_data_codes there is no fallback: parsing throws when the file is absent or
  // broken, because the tag lists have no substitute.
  const auto data = nlohmann::ordered_json::parse(program_data);
  // Of each entry the first element is the text and the second its kind; only expressions are
  // taken. Each is built in both case modes because the needed characters differ: without regard
  // to case, Demo must not be ruled out of a name that has only "demo".
  for (const char* list : {"ignoreTags", "budgetEditions", "promoteEditions", "demoteEditions", "modernEditions"})
    for (const auto& entry : data[list])
      if (entry[1] == "regex")
        for (const bool caseless : {false, true})
          patterns.push_back(std::make_shared<const Pattern>(entry[0].get<std::string>(), caseless));
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(names_dir)) {
    std::ifstream in(file.path());
    std::string line;
    for (std::size_t n = 0; std::getline(in, line); ++n)
      if (n % 5 == 0) names.push_back(line);
  }
  // With too few names the loops below would pass without having tested anything.
  ASSERT_GT(names.size(), 1000u);
  std::size_t ruled_out = 0;
  for (const std::string& name : names) {
    // The mask depends on the name alone, so it is made once and tried against all patterns.
    const CharMask characters = CharMask::of(name);
    for (const PatternPtr& pattern : patterns) {
      // The answer is one-sided. True means only that a match is possible and promises nothing, so
      // there is nothing to check; false promises that a search would find nothing, and the search
      // below holds it to that.
      if (pattern->may_occur_in(characters)) continue;
      ++ruled_out;
      EXPECT_FALSE(pattern->contains(name)) << pattern->expression() << " in " << name;
    }
  }
  // The check is not empty: most patterns need characters that most names lack.
  EXPECT_GT(ruled_out, names.size() * patterns.size() / 2);
}
