/*
 * Fills a table of shared regular expressions for title names and finds its entries by name. The
 * constructor makes the single patterns first, then the language pattern, then the tuples, which
 * copy pointers to patterns already made; that order matters, as a pointer copied too early would
 * stay null. Two constant arrays pair names with member pointers, and the lookup methods search
 * them from the front, so a field without a row cannot be found by name. The lookups change
 * nothing, and the tuple pointers they return point into the table, so they must not outlive it.
 */
#include "modules/regex_table.hpp"

#include <algorithm>
#include <array>

namespace {

// The table's fixed expressions are compiled on first use: a run uses only some of them.
PatternPtr compile(std::string_view expression, bool ignore_case = false) {
  // The callers pass string literals, whose text lasts as long as the program, so the view stays
  // good however late the compilation happens.
  return std::make_shared<const Pattern>(Pattern::deferred(expression, ignore_case));
}

// Names the second argument at the calls. Patterns made without it mind case: `ps3_id` finds
// "(BLUS-12345)" but not "(blus-12345)".
constexpr bool ICASE = true;

// Pairs a name with a pointer to member, not to an object, so one constant array serves all Regex
// objects: `this->*field.member` picks the field of the table at hand.
struct PatternField {
  std::string_view name;
  PatternPtr Regex::*member;
};

// The same pairing for tuples. It is a separate type because a pointer to member carries the type
// of its field.
struct TupleField {
  std::string_view name;
  PatternTuple Regex::*member;
};

// The row order is the order in which fields() lists the patterns. No name stands in both arrays,
// so it makes no difference which one a lookup searches first. A new pattern field needs a row
// here to be found by name.
constexpr std::array PATTERN_FIELDS{
    PatternField{"alpha", &Regex::alpha},
    PatternField{"beta", &Regex::beta},
    PatternField{"proto", &Regex::proto},
    PatternField{"preprod", &Regex::preprod},
    PatternField{"dev", &Regex::dev},
    PatternField{"version", &Regex::version},
    PatternField{"long_version", &Regex::long_version},
    PatternField{"revision", &Regex::revision},
    PatternField{"build", &Regex::build},
    PatternField{"famicom_disk_system_version", &Regex::famicom_disk_system_version},
    PatternField{"fmtowns_version", &Regex::fmtowns_version},
    PatternField{"dreamcast_version", &Regex::dreamcast_version},
    PatternField{"hyperscan_version", &Regex::hyperscan_version},
    PatternField{"nec_mastering_code", &Regex::nec_mastering_code},
    PatternField{"nintendo_mastering_code", &Regex::nintendo_mastering_code},
    PatternField{"nintendo_3ds_product_code", &Regex::nintendo_3ds_product_code},
    PatternField{"ps_firmware", &Regex::ps_firmware},
    PatternField{"ps1_2_id", &Regex::ps1_2_id},
    PatternField{"ps3_id", &Regex::ps3_id},
    PatternField{"ps3_digital_id", &Regex::ps3_digital_id},
    PatternField{"ps4_id", &Regex::ps4_id},
    PatternField{"ps5_id", &Regex::ps5_id},
    PatternField{"psp_id", &Regex::psp_id},
    PatternField{"ps_vita_id", &Regex::ps_vita_id},
    PatternField{"sega_panasonic_ring_code", &Regex::sega_panasonic_ring_code},
    PatternField{"sega_ringedge_serial", &Regex::sega_ringedge_serial},
    PatternField{"benesse_id", &Regex::benesse_id},
    PatternField{"benesse_id_singular", &Regex::benesse_id_singular},
    PatternField{"mpal_1", &Regex::mpal_1},
    PatternField{"ntsc_1", &Regex::ntsc_1},
    PatternField{"ntsc_2", &Regex::ntsc_2},
    PatternField{"ntsc_pal", &Regex::ntsc_pal},
    PatternField{"pal_1", &Regex::pal_1},
    PatternField{"pal_2", &Regex::pal_2},
    PatternField{"pal_60", &Regex::pal_60},
    PatternField{"secam_1", &Regex::secam_1},
    PatternField{"secam_2", &Regex::secam_2},
    PatternField{"audio", &Regex::audio},
    PatternField{"aftermarket", &Regex::aftermarket},
    PatternField{"alt", &Regex::alt},
    PatternField{"bad", &Regex::bad},
    PatternField{"bios", &Regex::bios},
    PatternField{"covermount", &Regex::covermount},
    PatternField{"edc", &Regex::edc},
    PatternField{"fmtowns_marty", &Regex::fmtowns_marty},
    PatternField{"madein", &Regex::madein},
    PatternField{"manuals", &Regex::manuals},
    PatternField{"multimedia", &Regex::multimedia},
    PatternField{"not_for_resale", &Regex::not_for_resale},
    PatternField{"oem", &Regex::oem},
    PatternField{"pirate", &Regex::pirate},
    PatternField{"programs", &Regex::programs},
    PatternField{"promotional", &Regex::promotional},
    PatternField{"rerelease", &Regex::rerelease},
    PatternField{"review", &Regex::review},
    PatternField{"sega32x", &Regex::sega32x},
    PatternField{"unlicensed", &Regex::unlicensed},
    PatternField{"languages", &Regex::languages},
    PatternField{"region_order_default", &Regex::region_order_default},
};

// `pal_60hz` here and `pal_60` above are different entries: the first gives a tuple with one
// member, the second gives that member itself.
constexpr std::array TUPLE_FIELDS{
    TupleField{"addons", &Regex::addons},
    TupleField{"dates", &Regex::dates},
    TupleField{"demos", &Regex::demos},
    TupleField{"video", &Regex::video},
    TupleField{"mpal", &Regex::mpal},
    TupleField{"ntsc", &Regex::ntsc},
    TupleField{"pal", &Regex::pal},
    TupleField{"pal_60hz", &Regex::pal_60hz},
    TupleField{"secam", &Regex::secam},
    TupleField{"preproduction", &Regex::preproduction},
    TupleField{"unl_group", &Regex::unl_group},
    TupleField{"versions", &Regex::versions},
};

// True when `code` is a plain language code: letters, digits and hyphens only.
bool plain_code(std::string_view code) {
  // An empty part, as between the bars of "En||Fr", is no code, and the caller then gives up the
  // short form.
  if (code.empty()) return false;
  for (char c : code) {
    // The ranges are spelled out, so the locale has no say and bytes outside ASCII fail. Text that
    // passes holds no regular expression operator, so the caller can compare parts as plain text:
    // "Zh-Hans" passes, "Pt(?:-Br)?" does not.
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!word) return false;
  }
  return true;
}

// The language alternation as "En\+En\+En|(?:codes)(?:\+(?:codes))?" when it has the usual
// shape (plain codes, then every ordered pair of them joined by "\+", then "En\+En\+En"), or
// empty text otherwise. Both forms match the same texts. Inside the language pattern no code
// can hold "(", ")" or ",", so a match runs from its "(" to the first ")" after it whichever
// alternative wins, and the short form gives the very same matches and groups: the long form
// makes the engine try thousands of alternatives at every "(".
std::string compact_language_alternation(std::string_view alternation) {
  // There is one more part than there are bars. With n codes the usual shape has n + n * n + 1
  // parts: En and Fr give 2 codes, 4 pairs and the triple, so 7 parts and 6 bars.
  const auto part_count = static_cast<std::size_t>(std::count(alternation.begin(), alternation.end(), '|')) + 1;
  // The search stops at the smallest n whose total reaches the part count. For 7 parts, 1 gives 3
  // and 2 gives 7, a fit. For 8 parts it goes on to 3, which gives 13, and the shape is refused.
  std::size_t count = 1;
  while (count + count * count + 1 < part_count) ++count;
  if (count + count * count + 1 != part_count) return {};
  // The parts are read in order; only the codes are kept, to check the pairs against.
  std::size_t start = 0;
  // Reads the part at `start` and steps over the bar after it. For the last part find() returns
  // npos, which min() cuts down to the end of the text, and `start` then lies one past the end. A
  // further call would make substr() throw, but the count check above leaves exactly as many parts
  // as the code below reads.
  const auto next_part = [&alternation, &start] {
    const std::size_t bar = std::min(alternation.find('|', start), alternation.size());
    const std::string_view part = alternation.substr(start, bar - start);
    start = bar + 1;
    return part;
  };
  std::vector<std::string_view> codes;
  codes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The codes are views into `alternation`, so they hold only while its text does.
    codes.push_back(next_part());
    if (!plain_code(codes.back())) return {};
  }
  // The first code of the pairs changes slowest: En\+En, En\+Fr, Fr\+En, Fr\+Fr. The same pairs in
  // another order give empty text, and the constructor then uses the long form.
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      const std::string_view pair = next_part();
      // With the length fixed first, the prefix, the two-character "\+" and the suffix cover the
      // whole pair without overlap: "En\+Fr" has 2 + 2 + 2 = 6 characters.
      if (pair.size() != codes[i].size() + 2 + codes[j].size() || !pair.starts_with(codes[i]) ||
          pair.substr(codes[i].size(), 2) != R"(\+)" || !pair.ends_with(codes[j]))
        return {};
    }
  }
  // The triple is a fixed text, whatever the codes are.
  if (next_part() != R"(En\+En\+En)") return {};
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += '|';
    joined += codes[i];
  }
  // En and Fr give "En\+En\+En|(?:En|Fr)(?:\+(?:En|Fr))?". The added groups do not capture, so the
  // group numbers of the language pattern around them stay the same.
  return R"(En\+En\+En|(?:)" + joined + R"()(?:\+(?:)" + joined + "))?";
}

}  // namespace

// The parameter is not called `languages` here, so that this name means the field in the body.
// `region_order_default` is left null.
Regex::Regex(const std::string& languages_alternation) {
  // Preproduction and development markers.
  alpha = compile(R"re(\((?:\w*?\s)*Alpha(?:\s\d+)?\))re", ICASE);
  // Words may stand before the marker and a number after it: "(Early Beta 3)" matches, but "(Beta
  // 3 Extra)" does not, because ")" must follow the number. Alpha and proto work alike.
  beta = compile(R"re(\((?:\w*?\s)*Beta(?:\s\d+)?\))re", ICASE);
  proto = compile(R"re(\((?:\w*?\s)*Proto(?:type)?(?:\s\d+)?\))re", ICASE);
  preprod = compile(R"re(\((?:Pre-production|Prerelease)\))re", ICASE);
  dev = compile(R"re(\((?:DEV|DEBUG|Debug Build)\))re", ICASE);

  // Versions, revisions, serials and mastering codes.
  version = compile(R"re(\(v[\.0-9]((?!Smile).*?)\))re", ICASE);
  // Two forms in one expression: the spelled-out "Version 1.2", "Ver. 2" or "Versao 3", and, after
  // the last top-level bar, the short " v1.02", which needs whitespace before it. The negative
  // lookahead belongs to the first form only. Case is handled by classes such as [Vv], as ICASE is
  // not passed.
  long_version = compile(
      R"re(\s?(?!Version Vol\.|Version \(|Version$|Version -|Version \d-)(?: - )?\(?(?:\((?:\w[\.\-]?\s*)*|)(?:[Vv]ers(?:ion|ao)|[Vv]er\.)\s(?:[\d]+[\.\-a-zA-Z]*\)?|\s?[A-Za-z](?:$|\s|\)))+|\s[Vv]\(?(?:[\dv]+[\.\-]*)+[A-Za-z]*?\)?)re");
  // Takes "(Rev)", "(Rev 2)" and "(Rev-A)". A space or hyphen must come before the rest, so
  // "(Reverse)" does not match.
  revision = compile(R"re(\(R[eE][vV](?:[ -][0-9A-Z].*?)?\))re", ICASE);
  build = compile(R"re(\(Build [0-9].*?\))re", ICASE);
  famicom_disk_system_version = compile(R"re(\(DV [0-9].*?\))re", ICASE);
  // The level is required: " V1.1 L10" matches, " V1.1" alone does not. The lookbehind refuses
  // whitespace at the very start of the text.
  fmtowns_version = compile(R"re((?<!^)\s(?:V|Ver\. |- Version |Version )\d(?:\.\d+)?(?: L(?:evel )?\d+[A-Z]?))re");
  dreamcast_version = compile(R"re(V[0-9]{2,2} L[0-9]{2,2})re");
  hyperscan_version = compile(R"re(\(USE[0-9]\))re");
  // One or more four-letter codes, optionally parted by a comma and space, as in "(FAAT, SABT)".
  nec_mastering_code = compile(R"re(\((?:(?:F|S)A[A-F][ABTS](?:, )?)+\))re");
  // Two listed letters, then one letter or digit, then one of a few closing letters, as in
  // "(AB1E)". The fixed list keeps other four-character tags from matching.
  nintendo_mastering_code = compile(
      R"re(\((?:A[BDEFHLNPSXY]|B[58BDFJLNPRT]|C[BX]|FT|JE|K[ADFIKMRXZ]|LB|PN|QA|RC|S[KN]|T[ABCJQ]|V[BEJKLMW]|Y[XW])[A-Z0-9][ADEJPVXYZ]\))re");
  nintendo_3ds_product_code = compile(R"re(\(?:[CT][TW][LR]-[NP]-[AK][7E]A[EV]\))re");
  ps_firmware = compile(R"re(\(FW[0-9].*?\))re", ICASE);
  ps1_2_id = compile(R"re(\([LSPT][ABCDEILRSTU][ACEKPTUXZ][ACDHJLMNSX]-\d{5}\))re");
  ps3_id = compile(R"re(\([XBM][CLR][AEJKTU][BCDMSTVXZ]-\d{5}\))re");
  ps3_digital_id = compile(R"re(\([N][P][EHIJKMNOPQUVWX][A-Z]-\d{5}\))re");
  // The id patterns overlap: "(PLAS-12345)" fits `ps1_2_id`, `ps4_id`, `ps5_id` and `ps_vita_id`.
  // A match alone therefore does not tell which kind of id it is.
  ps4_id = compile(R"re(\([CP][CLU][ACJKS][ABMSZ]-\d{5}\))re");
  ps5_id = compile(R"re(\([EP][CLP][AJS][AMS]-\d{5}\))re");
  psp_id = compile(R"re(\(U[CLMT][ADEJKUS][BDMPSTX]-\d{5}\))re");
  // The hyphen is optional here, unlike in the id patterns above: "(PCSE-00123)" and "(PCSE00123)"
  // both match.
  ps_vita_id = compile(R"re(\([PV][CLS][CAJKS][ABCDEFGHIMSX]-?\d{5}\))re");
  // Either a run of items such as "(1M2, 3S)", or "R" or "RE" with an optional hyphen and digits,
  // as in "(RE-12)". Digits alone, as in "(12)", do not match.
  sega_panasonic_ring_code = compile(R"re(\((?:(?:[0-9]{1,2}[ABCMRS][0-9]?,? ?)+[B0-9]*?|R[E]?[-]?[0-9]*)\))re");
  sega_ringedge_serial = compile(R"re(\(DVR-\d{4,4}\))re");
  // Takes the whole tag with the whitespace before it, which may hold several ids, as in " (0BC123
  // - 0BD456)". The singular pattern below matches one id without the parentheses.
  benesse_id = compile(R"re(\s\((?:[0-9][BF][BCDEFIKMPQ][0-9D]{3,3}(?:[CNOST][BCEHSW])?(?: - )?)+\))re");
  benesse_id_singular = compile(R"re([0-9][BF][BCDEFIKMPQ][0-9D]{3,3}(?:[CNOST][BCEHSW])?)re");

  // Video standards.
  mpal_1 = compile(R"re((?:-)?[( ]MPAL\)?)re");
  ntsc_1 = compile(R"re((?:-)?[( ]NTSC\)?)re");
  ntsc_2 = compile(R"re(\[(.*)?NTSC(.*)?\])re");
  // In "(NTSC-PAL)" `pal_1` finds nothing, because "PAL" there follows a hyphen and not "(" or a
  // space. The `pal` tuple needs this pattern for such names.
  ntsc_pal = compile(R"re([( ]NTSC-PAL(\))?)re");
  pal_1 = compile(R"re(( -)?[( ]PAL(?: [a-zA-Z]+| 50[Hh]z)?(?:\)?| (?=\()))re");
  // The lookahead refuses "PAL" when another "P" follows it directly.
  pal_2 = compile(R"re(\[(.*)?PAL(?!P)(.*)?\])re");
  pal_60 = compile(R"re(\(PAL 60[Hh]z\))re");
  secam_1 = compile(R"re((?:-)?[( ]SECAM\)?)re");
  secam_2 = compile(R"re(\[(.*)?SECAM(.*)?\])re");

  // Categories, editions and other markers.
  audio = compile(R"re(\(Soundtrack\))re", ICASE);
  aftermarket = compile(R"re(\(Aftermarket\))re", ICASE);
  alt = compile(R"re(\(Alt.*?\))re", ICASE);
  bad = compile(R"re(\[b\])re", ICASE);
  bios = compile(R"re(\[BIOS\]|\(Enhancement Chip\))re", ICASE);
  covermount = compile(R"re(\(Covermount\))re", ICASE);
  edc = compile(R"re(\(EDC\))re", ICASE);
  fmtowns_marty = compile(R"re(\(FM Towns Marty.*?\))re", ICASE);
  madein = compile(R"re(\(Made in.*?\))re", ICASE);
  manuals = compile(R"re(\(Manual\))re", ICASE);
  multimedia = compile(R"re(\(Magazine\))re", ICASE);
  not_for_resale = compile(R"re(\((?:Hibaihin|Not for Resale)\))re", ICASE);
  oem = compile(R"re(\((?:\w-?\s*)*?OEM\))re", ICASE);
  pirate = compile(R"re(\(Pirate\))re", ICASE);
  // The second alternative has no parentheses, so "Sample Program" also matches as part of the
  // title itself.
  programs = compile(R"re(\((?:Test )?Program\)|(Check|Sample) Program)re", ICASE);
  promotional = compile(R"re(EPK|Press Kit|\(Promo\))re", ICASE);
  rerelease = compile(R"re(\(Rerelease\))re", ICASE);
  // A kit needs its number: "(Review Kit 12)" matches, "(Review Kit)" does not.
  review = compile(R"re(\(Review (Code|Kit [0-9]+)\))re", ICASE);
  sega32x = compile(R"re(\((?:Sega |Mega-)CD 32X\))re", ICASE);
  unlicensed = compile(R"re(\(Unl\))re", ICASE);

  // Languages.
  auto language_pattern = [](std::string_view alternation) {
    // The result is "\(((codes)(,\s?)?)*\)": group 1 is a list item, group 2 its code and group 3
    // the comma after it. The long and short forms both pass through here, so they differ in the
    // alternation alone.
    return R"re(\((()re" + std::string(alternation) + R"re()(,\s?)?)*\))re";
  };
  const std::string compact = compact_language_alternation(languages_alternation);
  // Compiled at once: the alternation comes from the program data and may be invalid.
  languages = compact.empty() ? std::make_shared<const Pattern>(language_pattern(languages_alternation))
                              : std::make_shared<const Pattern>(Pattern::compiled_as(
                                    language_pattern(languages_alternation), language_pattern(compact)));

  // Tuples.
  addons = {compile(R"re(\((?:Addon(?: for XBLA)?|DLC)\))re"), compile(R"re(\((?:Avatar|Theme)\))re")};
  // The partial dates capture their known part: "(1999-05-xx)" gives "1999-05" and "(~1999-xx-xx)"
  // gives "1999". Full numeric dates have no group.
  dates = {
      compile(R"re(\(\d{8}\))re"),
      compile(R"re(\(\d{4}-\d{2}-\d{2}\))re"),
      compile(R"re(\(\d{2}-\d{2}-\d{4}\))re"),
      compile(R"re(\(\d{2}-\d{2}-\d{2}\))re"),
      compile(R"re(\(\d{4}-\d{2}-\d{2}T\d{6}\))re"),
      compile(R"re(\((\d{4}-\d{2})-xx\))re"),
      compile(R"re(\(~?(\d{4})-xx-xx\))re"),
      compile(
          R"re(\((January|February|March|April|May|June|July|August|September|October|November|December),\s?\d{4}\))re",
          ICASE),
      compile(R"re(\((\d{1,2}-\d{1,2}\)))re"),
  };
  // Some members have no parentheses and match anywhere in a name, such as "Taikenban" or "Trial
  // Disc", while "Trial" and "Preview" alone must be a tag of their own.
  demos = {
      compile(R"re(\((?:\w[-.]?\s*)*Demo(?:(?:,?\s|-)[\w0-9\.]*)*\))re", ICASE),
      compile(R"re(Cheheompan)re", ICASE),
      compile(R"re(Taikenban)re", ICASE),
      compile(R"re(\(@barai\))re", ICASE),
      compile(R"re(\(GameCube Preview\))re", ICASE),
      compile(R"re(\(Preview\))re", ICASE),
      compile(R"re(\(Sample(?:\s[0-9]*|\s\d{4}-\d{2}-\d{2})?\))re", ICASE),
      compile(R"re(Trial (Disc|Edition|Version|ver\.))re", ICASE),
      compile(R"re(\((?:Full )?Trial\))re", ICASE),
      compile(R"re(\((?:\w-?\s*)*?Kiosk,?(?:\s\w*?)*\)|Kiosk Demo Disc|(PSP System|PS2) Kiosk)re", ICASE),
  };
  video = {
      compile(R"re(Game Boy Advance Video)re", ICASE),
      compile(R"re(- (Preview|Movie) Trailer)re", ICASE),
      compile(R"re(\(Nintendo (?:3DS )?(?:Direct|Conference).*?\))re", ICASE),
      compile(R"re(\((?:\w*\s)*Trailer(?:s|\sDisc)?(?:\s\w*)*\))re", ICASE),
      compile(R"re(\((?:E3.*)?Video\))re", ICASE),
  };
  // From here on the tuples copy pointers assigned above. Assigning a new pattern to a field later
  // would not reach its copy in a tuple, and comparing the two pointers would then fail.
  mpal = {mpal_1};
  ntsc = {ntsc_1, ntsc_2, ntsc_pal};
  pal = {pal_1, pal_2, ntsc_pal};
  pal_60hz = {pal_60};
  secam = {secam_1, secam_2};
  preproduction = {alpha, beta, proto, preprod, dev};
  unl_group = {aftermarket, pirate, unlicensed};
  // `benesse_id_singular` is left out, as it finds a bare id and not a tag. The preproduction
  // patterns are here too, so a walk over both tuples meets the same objects twice.
  versions = {nintendo_mastering_code,
              nintendo_3ds_product_code,
              fmtowns_version,
              dreamcast_version,
              version,
              long_version,
              famicom_disk_system_version,
              hyperscan_version,
              revision,
              sega_panasonic_ring_code,
              sega_ringedge_serial,
              nec_mastering_code,
              ps_firmware,
              ps1_2_id,
              ps3_id,
              ps3_digital_id,
              ps4_id,
              ps5_id,
              psp_id,
              ps_vita_id,
              benesse_id,
              beta,
              alpha,
              proto,
              preprod,
              dev,
              build,
              alt};
}

// Names are compared exactly, case included. A pattern comes back as a shared pointer that keeps
// it alive, a tuple as a plain pointer into this table. Before `region_order_default` is set, its
// name gives a null PatternPtr, which is not the monostate of an unknown name.
RegexEntry Regex::get(std::string_view name) const {
  for (const auto& field : PATTERN_FIELDS) {
    if (field.name == name) return this->*field.member;
  }
  for (const auto& field : TUPLE_FIELDS) {
    if (field.name == name) return &(this->*field.member);
  }
  return std::monostate{};
}

// Null has two meanings here: no such pattern field, which includes tuple names, or a field not
// set yet.
PatternPtr Regex::pattern(std::string_view name) const {
  for (const auto& field : PATTERN_FIELDS) {
    if (field.name == name) return this->*field.member;
  }
  return nullptr;
}

const PatternTuple* Regex::tuple(std::string_view name) const {
  for (const auto& field : TUPLE_FIELDS) {
    if (field.name == name) return &(this->*field.member);
  }
  return nullptr;
}

// The result is a copy that shares the patterns, so it stays usable after the table is gone.
PatternTuple Regex::patterns(std::string_view name) const {
  if (const PatternTuple* members = tuple(name)) return *members;
  // A null pattern falls through to the empty result, so callers do not get a vector holding a
  // null pointer.
  if (PatternPtr single = pattern(name)) return {single};
  return {};
}

std::vector<std::pair<std::string, RegexEntry>> Regex::fields() const {
  std::vector<std::pair<std::string, RegexEntry>> result;
  result.reserve(PATTERN_FIELDS.size() + TUPLE_FIELDS.size());
  for (const auto& field : PATTERN_FIELDS) result.emplace_back(std::string(field.name), this->*field.member);
  // These entries hold the addresses of this table's own tuples, so the list must not outlive the
  // table.
  for (const auto& field : TUPLE_FIELDS) result.emplace_back(std::string(field.name), &(this->*field.member));
  return result;
}
