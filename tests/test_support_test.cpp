// The checks the other tests lean on: a golden file differs only with a failure that shows the
// difference, and an XML check that could not run marks the test skipped instead of passing.

#include "test_support.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::TempDir;

namespace {

// Sets an environment variable for the object's lifetime, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The results that `check` reported, caught before they reach the test that runs it.
template <class Check>
std::vector<testing::TestPartResult> results_of(Check check) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check();
  }
  std::vector<testing::TestPartResult> list;
  for (int n = 0; n < results.size(); ++n) list.push_back(results.GetTestPartResult(n));
  return list;
}

TEST(GoldenFile, AMismatchFailsWithAUnifiedDiffAndAMatchPasses) {
  const ScopedEnvironment no_update("PELLIX_UPDATE_GOLDEN", std::nullopt);
  TempDir dir;
  const fs::path golden = dir / "golden.dat";
  test_support::write_file(golden, "<a>\n\t<b/>\n</a>\n");
  struct Case {
    const char* label;
    std::string actual;
    std::vector<std::string> shown;  // empty: the check passes
  };
  const Case cases[] = {
      {"the same bytes", "<a>\n\t<b/>\n</a>\n", {}},
      {"one line changed", "<a>\n\t<c/>\n</a>\n", {"--- golden.dat", "+++ actual", "-\t<b/>", "+\t<c/>"}},
      {"only the last line end differs", "<a>\n\t<b/>\n</a>", {"\\ No newline at end of file"}},
      {"a carriage return", "<a>\r\n\t<b/>\n</a>\n", {"-<a>", "+<a>\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto results = results_of([&] { test_support::expect_same_as_golden(c.actual, golden); });
    if (c.shown.empty()) {
      EXPECT_TRUE(results.empty());
      continue;
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].nonfatally_failed());
    const std::string message = results[0].message();
    for (const std::string& line : c.shown) EXPECT_NE(message.find(line), std::string::npos) << message;
  }
  EXPECT_EQ(test_support::read_file(golden), "<a>\n\t<b/>\n</a>\n") << "a check leaves the golden file alone";
}

TEST(GoldenFile, AMissingGoldenFileFailsAndTheUpdateSettingWritesIt) {
  TempDir dir;
  const fs::path golden = dir / "new" / "golden.txt";
  {
    const ScopedEnvironment no_update("PELLIX_UPDATE_GOLDEN", std::nullopt);
    const auto results = results_of([&] { test_support::expect_same_as_golden("text\n", golden); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].fatally_failed());
    EXPECT_NE(std::string(results[0].message()).find("PELLIX_UPDATE_GOLDEN"), std::string::npos);
  }
  const ScopedEnvironment update("PELLIX_UPDATE_GOLDEN", "1");
  EXPECT_TRUE(results_of([&] { test_support::expect_same_as_golden("text\n", golden); }).empty());
  EXPECT_EQ(test_support::read_file(golden), "text\n");
}

TEST(StrictXml, NamespaceErrorsFailAndAMissingReaderSkips) {
  TempDir dir;
  const fs::path good = dir / "good.dat";
  const fs::path unbound = dir / "unbound.dat";
  test_support::write_file(good, "<?xml version=\"1.0\"?>\n<datafile><game name=\"a\"/></datafile>\n");
  // xmllint says what is wrong here, yet its status is 0.
  test_support::write_file(unbound, "<?xml version=\"1.0\"?>\n<datafile><game name=\"a\" u:id=\"1\"/></datafile>\n");
  if (test_support::find_program("xmllint").empty()) GTEST_SKIP() << "xmllint is not installed";

  EXPECT_TRUE(results_of([&] { test_support::expect_strict_xml(good); }).empty());
  const auto broken = results_of([&] { test_support::expect_strict_xml(unbound); });
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_TRUE(broken[0].nonfatally_failed());
  EXPECT_NE(std::string(broken[0].message()).find("u for id"), std::string::npos) << broken[0].message();

  // Without xmllint in the search path the check is not done, and the test says so.
  TempDir empty;
  const ScopedEnvironment no_programs("PATH", empty.path().string());
  const auto skipped = results_of([&] { test_support::expect_strict_xml(good); });
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_TRUE(skipped[0].skipped());
  EXPECT_NE(std::string(skipped[0].message()).find("xmllint"), std::string::npos) << skipped[0].message();
}

}  // namespace
