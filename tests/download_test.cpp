/*
 * Exercises download() end to end against a local HttpTestServer, along with the helpers
 * encode_download_url, limited_to and size_text. A typical test registers replies by path, calls
 * run_download with a target inside a TempDir, then compares four things: the returned failure
 * flag, the bytes on disk, the text written to stderr and the number of requests the server
 * counted. A path with no registered reply is answered with 404, which several tests use as their
 * failure. Stderr is captured for the whole process, so one capture has to end before the next
 * begins. Timing tests shorten the policy's limits and allow generous upper bounds, so that a slow
 * machine doesn't fail them.
 */
#include "modules/download.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "console_capture.hpp"
#include "http_test_server.hpp"
#include "modules/base/console.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::HttpReply;
using test_support::HttpRequest;
using test_support::HttpTestServer;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

using test_support::squash;

// No waits between retries and a stall limit of one second below 1000 bytes a second, so failure
// paths run in moments.
const DownloadPolicy FAST{.retry_wait = 0ms, .low_speed_limit = 1000, .low_speed_time = 1s, .connect_timeout = 5s};

// Counts matches that don't overlap, as each search resumes behind the last match: "aaaa" holds
// "aa" twice, not three times. The part must not be empty, or the search would find the same place
// for ever.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
  // The zeroed address leaves the port at 0, which makes bind pick a free one, and getsockname
  // reads back which it was. The socket is closed without ever listening, so a connection to that
  // port is refused, as long as no other process takes the port in the meantime.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// What one call left behind. The flag is the return value of download() as it stands, so true
// means failure. Tests search err where exact line ends or control sequences matter, and flat
// where the white space of a message shouldn't.
struct Outcome {
  bool failed = false;
  std::string err;
  std::string flat;  // err with white space squashed
};

// The capture wraps just the call, so err holds nothing printed by the test itself. It can't be
// nested inside another capture, and it has no parameter for a DownloadCheck: tests that need one
// call download() directly and capture for themselves.
Outcome run_download(const std::string& url, const fs::path& target, bool report = false,
                     const DownloadPolicy& policy = FAST) {
  testing::internal::CaptureStderr();
  Outcome outcome;
  outcome.failed = download({url, target.string()}, report, policy);
  outcome.err = testing::internal::GetCapturedStderr();
  outcome.flat = squash(outcome.err);
  return outcome;
}

}  // namespace

// Encoding starts behind the last slash. There, letters, digits and "-", "_", "." and "~" stay,
// and other bytes become %XX one at a time, so the two bytes of "é" give %C3%A9. "#" and "?" are
// encoded too, as they belong to a file name here and don't start a fragment or a query. The blank
// in "a b" stays because it stands before the last slash, and an address ending in a slash has
// nothing to encode.
TEST(DownloadUrl, EncodesOnlyTheLastComponent) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"http://h/clonelists/Sony - PlayStation (Redump).json",
       "http://h/clonelists/Sony%20-%20PlayStation%20%28Redump%29.json"},
      {"http://h/a b/c d", "http://h/a b/c%20d"},
      {"http://h/x/A-z_0.9~", "http://h/x/A-z_0.9~"},
      {"http://h/x/caf\xC3\xA9+&#?.json", "http://h/x/caf%C3%A9%2B%26%23%3F.json"},
      {"http://h/x/", "http://h/x/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(encode_download_url(c.url), c.expected);
  }
}

TEST(Download, WritesTheFileIntoNewFoldersWithTheBrowserAgent) {
  HttpTestServer server;
  // The body ends in CR LF so that a change of line ends on the way to the disk would show.
  server.add_file("/data/list.json", "{\"a\": 1}\r\n");
  TempDir dir;
  // Neither "new" nor "deeper" exists yet, so the download has to create both.
  fs::path target = dir / "new/deeper/list.json";

  Outcome outcome = run_download(server.url("/data/list.json"), target);

  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(read_file(target), "{\"a\": 1}\r\n");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].headers.at("user-agent"), DOWNLOAD_USER_AGENT);
  // Only the file itself is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

// The new body is shorter than the old one, so writing over the old bytes without cutting the file
// would leave a tail that the comparison catches.
TEST(Download, ReplacesAnExistingFile) {
  HttpTestServer server;
  server.add_file("/f.json", "new");
  TempDir dir;
  write_file(dir / "f.json", "old contents that are longer");

  EXPECT_FALSE(run_download(server.url("/f.json"), dir / "f.json").failed);
  EXPECT_EQ(read_file(dir / "f.json"), "new");
}

// No reply is registered, so the 404 warning gives the address as the user knows it, while the
// request the server recorded shows the encoded form. Both are checked in one run because they
// must differ.
TEST(Download, RequestsTheNamePercentEncodedButReportsItPlain) {
  HttpTestServer server;
  TempDir dir;
  const std::string url = server.url("/clonelists/Sega - Saturn (Redump).json");

  Outcome outcome = run_download(url, dir / "Sega - Saturn (Redump).json");

  EXPECT_TRUE(outcome.failed);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/clonelists/Sega%20-%20Saturn%20%28Redump%29.json");
  EXPECT_NE(outcome.flat.find("404, file not found: " + Font::b + url), std::string::npos) << outcome.err;
}

// An answer with an error status is a failure that another attempt isn't made for. The target's
// earlier contents have to survive it.
TEST(Download, HttpErrorIsFinalAtOnce) {
  struct Case {
    int status;
    std::string message;
  };
  const Case cases[] = {
      {404, "404, file not found: "},
      {500, "Data not retrieved: 500 Internal Server Error"},
      {403, "Data not retrieved: 403 Forbidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    HttpTestServer server;
    server.add_status("/f.json", c.status);
    TempDir dir;
    write_file(dir / "f.json", "keep me");

    // The default policy has retries and a wait between them, so the single request counted below
    // is due to the status and not to a policy without retries.
    Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", false, DownloadPolicy{});

    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(server.request_count("/f.json"), 1);
    EXPECT_EQ(read_file(dir / "f.json"), "keep me");
    EXPECT_NE(outcome.flat.find(c.message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("]: Skipping...\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("Trying again"), std::string::npos) << outcome.err;
  }
}

TEST(Download, MessagesCarryATimeStamp) {
  HttpTestServer server;
  TempDir dir;
  Outcome outcome = run_download(server.url("/missing.json"), dir / "missing.json");
  // "  • [yyyy/mm/dd, hh:mm:ss]: " before both lines of the pair.
  const std::string err = outcome.err;
  // Twenty characters follow the bracket. In "yyyy/mm/dd, hh:mm:ss" the digits stand at 0-3, 5-6,
  // 8-9, 12-13, 15-16 and 18-19, which are the indexes checked below.
  std::size_t at = err.find("  • [");
  ASSERT_NE(at, std::string::npos) << err;
  std::string stamp = err.substr(at + std::string("  • [").size(), 20);
  // The indexing below needs all twenty characters, so a shorter stamp ends the test here.
  ASSERT_EQ(stamp.size(), 20u);
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 12u, 13u, 15u, 16u, 18u, 19u})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
  // Joins the separators at 4, 7, 10-11, 14 and 17: "/", "/", ", ", ":" and ":" make "//, ::".
  EXPECT_EQ(stamp.substr(4, 1) + stamp.substr(7, 1) + stamp.substr(10, 2) + stamp.substr(14, 1) + stamp.substr(17, 1),
            "//, ::");
  // Compares the first ten characters, the date, because the clock may move on by a second between
  // the two lines.
  EXPECT_EQ(count_of(err, "  • [" + stamp.substr(0, 10)), 2u) << err;
}

// A failed download leaves a target that has contents alone, but removes one that is empty. In the
// second half the target's folder doesn't exist beforehand, and it must not exist afterwards
// either.
TEST(Download, FailureRemovesAnEmptyLeftoverAndNeverCreatesOne) {
  HttpTestServer server;
  TempDir dir;
  write_file(dir / "empty.json", "");

  EXPECT_TRUE(run_download(server.url("/empty.json"), dir / "empty.json").failed);
  EXPECT_FALSE(fs::exists(dir / "empty.json"));

  EXPECT_TRUE(run_download(server.url("/other.json"), dir / "sub/other.json").failed);
  EXPECT_FALSE(fs::exists(dir / "sub"));
}

TEST(Download, RetriesADroppedConnection) {
  HttpTestServer server;
  // The count in a request starts at 1 for its path, so requests 1 and 2 are dropped and the third
  // is answered. That uses up both retries of FAST.
  server.add_handler("/f.json", [](const HttpRequest& request) {
    return request.count <= 2 ? HttpReply::drop() : HttpReply::ok("third time");
  });
  TempDir dir;

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "third time");
  EXPECT_EQ(server.request_count("/f.json"), 3);
  EXPECT_EQ(count_of(outcome.err, "Socket error: "), 2u) << outcome.err;
  EXPECT_NE(outcome.err.find("]: Trying again in 0 seconds (1/2)..."), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("]: Trying again in 0 seconds (2/2)..."), std::string::npos) << outcome.err;
  // The numbering ends at (2/2): the third attempt succeeds, so no further retry is announced.
  EXPECT_EQ(outcome.err.find("(3/"), std::string::npos) << outcome.err;
}

// Drops exactly as many connections as there are retries, which catches a count that is off by
// one. With 4 retries, requests 1 to 4 are dropped and the fifth is answered; with 0, the first
// request is answered already, as 1 <= 0 is false.
TEST(Download, SucceedsOnTheLastAttempt) {
  struct Case {
    std::string name;
    int max_retries;
  };
  const Case cases[] = {{"the program's retries", FAST.max_retries}, {"more retries", 4}, {"none", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    // The handler keeps a reference to the case. That holds because the array outlives the server,
    // which is destroyed at the end of each round.
    server.add_handler("/f.json", [&c](const HttpRequest& request) {
      return request.count <= c.max_retries ? HttpReply::drop() : HttpReply::ok("finally");
    });
    TempDir dir;
    DownloadPolicy policy = FAST;
    policy.max_retries = c.max_retries;

    Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", false, policy);

    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(read_file(dir / "f.json"), "finally");
    EXPECT_EQ(count_of(outcome.err, "Trying again in 0 seconds"), static_cast<std::size_t>(c.max_retries));
    EXPECT_EQ(outcome.flat.find("failed to download."), std::string::npos);
  }
}

// Nothing answers at all, so each attempt fails while connecting. Three attempts give two warnings
// with a retry announced, and the last failure is reported as "failed to download." instead.
TEST(Download, GivesUpWhenTheRetriesRunOutOnAnUnreachableServer) {
  TempDir dir;
  write_file(dir / "f.json", "old");
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/f.json";

  Outcome outcome = run_download(url, dir / "f.json");

  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "old");
  EXPECT_EQ(count_of(outcome.err, "Something unexpected happened: "), 2u) << outcome.err;
  for (int n = 1; n <= 2; ++n) EXPECT_NE(outcome.err.find("(" + std::to_string(n) + "/2)..."), std::string::npos) << n;
  // The path goes through squash as well, so that it's compared in the same form as the captured
  // text.
  EXPECT_NE(outcome.flat.find("]: " + squash((dir / "f.json").string() + " failed to download.")), std::string::npos)
      << outcome.err;
}

TEST(Download, WaitsBetweenRetries) {
  TempDir dir;
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/f.json";
  DownloadPolicy policy = FAST;
  policy.retry_wait = 40ms;
  auto start = std::chrono::steady_clock::now();
  Outcome outcome = run_download(url, dir / "f.json", false, policy);
  EXPECT_TRUE(outcome.failed);
  // Two retries with 40 ms each make at least 80 ms. Only the lower bound is checked, since a busy
  // machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, policy.max_retries * 40ms);
  // The wait is shown in whole seconds, rounded up: 40 ms reads "1 second", in the singular, while
  // the 0 ms of FAST reads "0 seconds".
  EXPECT_NE(outcome.err.find("]: Trying again in 1 second (1/2)..."), std::string::npos) << outcome.err;
}

// Chains a relative Location with status 301 to an absolute one with 302. The body is stored under
// the target the caller named, not under the name the redirects lead to.
TEST(Download, FollowsRedirects) {
  HttpTestServer server;
  server.add_redirect("/old.json", "/moved/new.json", 301);
  server.add_redirect("/moved/new.json", server.url("/final.json"), 302);
  server.add_file("/final.json", "landed");
  TempDir dir;

  Outcome outcome = run_download(server.url("/old.json"), dir / "old.json");

  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(read_file(dir / "old.json"), "landed");
}

TEST(Download, RefusesARedirectToAnotherScheme) {
  HttpTestServer server;
  TempDir dir;
  // The file does exist and is readable, so following the redirect would succeed and leave a copy.
  // The failure below therefore comes from the scheme.
  write_file(dir / "secret.txt", "local secret");
  server.add_redirect("/f.json", "file://" + (dir / "secret.txt").string());

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_TRUE(outcome.failed);
  EXPECT_FALSE(fs::exists(dir / "f.json"));
  EXPECT_NE(outcome.flat.find("]: Something unexpected happened: "), std::string::npos) << outcome.err;
}

// The same rule for the address the caller passes in: the file it names exists, yet no copy is
// made.
TEST(Download, RefusesAnAddressThatIsNotHttp) {
  TempDir dir;
  write_file(dir / "secret.txt", "local secret");
  Outcome outcome = run_download("file://" + (dir / "secret.txt").string(), dir / "copy.txt");
  EXPECT_TRUE(outcome.failed);
  EXPECT_FALSE(fs::exists(dir / "copy.txt"));
}

TEST(Download, BoundsARedirectLoop) {
  HttpTestServer server;
  // The path redirects to itself, so the first request and each redirect followed add to the same
  // counter: 1 + 5 gives the limit of 6 below.
  server.add_redirect("/loop.json", "/loop.json");
  TempDir dir;

  Outcome outcome = run_download(server.url("/loop.json"), dir / "loop.json");

  EXPECT_TRUE(outcome.failed);
  // The server's own answer: one attempt following at most five redirects, named, not retried.
  EXPECT_LE(server.request_count("/loop.json"), 6);
  EXPECT_EQ(count_of(outcome.flat, "]: Too many redirects: Maximum (5) redirects followed"), 1u) << outcome.err;
  EXPECT_EQ(count_of(outcome.flat, "]: Skipping..."), 1u) << outcome.err;
  EXPECT_EQ(count_of(outcome.flat, "Trying again"), 0u) << outcome.err;
  EXPECT_EQ(count_of(outcome.flat, "Something unexpected happened"), 0u) << outcome.err;
}

TEST(Download, AddressesAndNamesFromOutsideAreShownWithTheirControlsEscaped) {
  HttpTestServer server;
  TempDir dir;
  // The literal is split in two because a hex escape takes in every hex digit that follows: in one
  // piece, the "31" behind \x9B would become part of the escape.
  const std::string name =
      "Sky\xC2\x9B"
      "31m\xE2\x80\xAEnosj.exe";

  Outcome outcome = run_download(server.url("/" + name), dir / name, true);

  EXPECT_TRUE(outcome.failed);
  // Searches the unsquashed output for the raw UTF-8 bytes, so an escaped copy next to an
  // unescaped one would still fail.
  for (const std::string raw : {"\xC2\x9B", "\xE2\x80\xAE"})
    EXPECT_EQ(outcome.err.find(raw), std::string::npos) << outcome.flat;
  EXPECT_NE(outcome.flat.find("404, file not found: " + Font::b + server.url("/Sky\\u009b31m\\u202enosj.exe")),
            std::string::npos)
      << outcome.flat;
  EXPECT_NE(outcome.flat.find("• Downloading " + Font::b + "Sky\\u009b31m\\u202enosj.exe..."), std::string::npos)
      << outcome.flat;
}

// The first reply stops after ten bytes, which the one second stall limit of FAST ends. The second
// reply has the same ten bytes, so a partial body carried over into the next attempt would show up
// as doubled digits.
TEST(Download, AbortsAStalledTransferAndRetries) {
  HttpTestServer server;
  server.add_handler("/f.json", [](const HttpRequest& request) {
    return request.count == 1 ? HttpReply::stall("0123456789") : HttpReply::ok("0123456789");
  });
  TempDir dir;
  auto start = std::chrono::steady_clock::now();

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "0123456789");
  EXPECT_EQ(count_of(outcome.err, "Socket timeout: "), 1u) << outcome.err;
}

TEST(Download, ProgressLineNamesTheFileAndIsErased) {
  HttpTestServer server;
  server.add_file("/x/Name (USA).json", "{}");
  TempDir dir;

  Outcome outcome = run_download(server.url("/x/Name (USA).json"), dir / "Name (USA).json", true);

  EXPECT_FALSE(outcome.failed);
  // The progress line replaces the line above; a lone overwrite sequence erases it at the end.
  const std::string progress = "• Downloading " + Font::b + "Name (USA).json...";
  std::size_t at = outcome.err.find(progress);
  ASSERT_NE(at, std::string::npos) << outcome.err;
  // The first search runs backwards from the progress text and the second forwards from its end,
  // so two separate overwrite sequences are required: one that makes room for the line and one
  // that erases it.
  EXPECT_NE(outcome.err.rfind(Font::overwrite, at), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(Font::overwrite, at + progress.size()), std::string::npos) << outcome.err;
}

// An answer counts as a file only if it ends in success and has a body. Each case starts from a
// good file that must remain unchanged and alone in its folder, whether the answer was empty, a
// redirect that can't be followed, or a transfer that broke off.
TEST(Download, OnlyAFinalSuccessWithABodyIsAFile) {
  struct Case {
    std::string name;
    HttpReply reply;
    std::string message;  // in the warning, white space squashed
    int requests;         // answers of the server are final; a cut transfer is tried three times
  };
  const std::string html = "<html><body>Choose one</body></html>";
  const Case cases[] = {
      {"204", HttpReply::answer(204, ""), "Data not retrieved: 204 No Content (the answer holds no file)", 1},
      {"empty 200", HttpReply::answer(200, ""), "Data not retrieved: 200 OK (the answer holds no file)", 1},
      {"300 with a body", HttpReply::answer(300, html, {{"Content-Type", "text/html"}}),
       "Data not retrieved: 300 Multiple Choices", 1},
      {"301 without Location", HttpReply::answer(301, html), "Data not retrieved: 301 Moved Permanently", 1},
      {"304", HttpReply::answer(304, ""), "Data not retrieved: 304 Not Modified", 1},
      {"body cut short", HttpReply::truncated("{\"a\": \"0123456789\"}"), "failed to download.", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    // Returns the same reply to each request, so the cut transfer is cut on all three attempts and
    // can't recover through a retry.
    server.add_handler("/f.json", [&c](const HttpRequest&) { return c.reply; });
    TempDir dir;
    write_file(dir / "f.json", "{\"good\": 1}\n");

    Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(read_file(dir / "f.json"), "{\"good\": 1}\n");
    EXPECT_EQ(server.request_count("/f.json"), c.requests);
    EXPECT_NE(outcome.flat.find(squash(c.message)), std::string::npos) << outcome.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// The outcome is taken from the last answer in the chain. The 302 itself isn't an error, but the
// address it leads to has no reply, so the warning is the one for a missing file.
TEST(Download, ARedirectToAMissingFileFailsAsTheMissingFile) {
  HttpTestServer server;
  server.add_redirect("/f.json", "/gone.json", 302);
  TempDir dir;
  write_file(dir / "f.json", "{\"good\": 1}");

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "{\"good\": 1}");
  EXPECT_EQ(server.request_count("/gone.json"), 1);
  EXPECT_NE(outcome.flat.find("404, file not found: "), std::string::npos) << outcome.err;
}

TEST(Download, ACheckDecidesWhetherTheBodyReplacesTheFile) {
  struct Case {
    std::string name;
    std::string body;
    bool accepted;
  };
  const Case cases[] = {
      {"accepted", "{\"new\": 2}", true},
      {"refused", "<html>Sign in to the network</html>", false},
  };
  // A check returns an empty string to accept the body, or else the reason for refusing it, which
  // ends up in the warning behind "isn't usable: ".
  const DownloadCheck json_only = [](const std::string& body) {
    return body.starts_with("{") ? std::string() : std::string("it isn't JSON");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    server.add_file("/f.json", c.body);
    TempDir dir;
    write_file(dir / "f.json", "{\"old\": 1}");

    testing::internal::CaptureStderr();
    // Called directly, as run_download can't pass a check on. With the report off, an accepted
    // download prints nothing, which the last branch relies on.
    const bool failed = download({server.url("/f.json"), (dir / "f.json").string()}, false, FAST, json_only);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(failed, !c.accepted);
    EXPECT_EQ(read_file(dir / "f.json"), c.accepted ? c.body : "{\"old\": 1}");
    EXPECT_EQ(server.request_count("/f.json"), 1) << "a refused answer is not asked for again";
    if (!c.accepted) {
      EXPECT_NE(squash(err).find(squash(Font::b + server.url("/f.json") + Font::be + " isn't usable: it isn't JSON")),
                std::string::npos)
          << err;
      EXPECT_NE(err.find("]: Skipping...\n"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// Renaming a new file onto a link replaces the link itself and leaves the file it points to as it
// was. So the test looks at both ends: the link must still be a link, and the shared file must
// have the new contents.
TEST(Download, ADataFileThatIsALinkIsReplacedThroughIt) {
  HttpTestServer server;
  server.add_file("/clonelists/Sys.json", "{\"variants\": []}");
  TempDir dir;
  fs::create_directories(dir / "clonelists");
  fs::create_directories(dir / "shared");
  write_file(dir / "shared" / "Sys.json", "{}");
  fs::create_symlink(dir / "shared" / "Sys.json", dir / "clonelists" / "Sys.json");

  Outcome outcome = run_download(server.url("/clonelists/Sys.json"), dir / "clonelists" / "Sys.json");

  EXPECT_FALSE(outcome.failed);
  EXPECT_TRUE(fs::is_symlink(dir / "clonelists" / "Sys.json"));
  EXPECT_EQ(read_file(dir / "shared" / "Sys.json"), "{\"variants\": []}");
}

// The first block ties a default policy to the constants, the second pins the constants to their
// values. Changing a constant thus means changing it here too, and then the time budget below has
// to hold for the new value.
TEST(DownloadPolicy, TheDefaultsBoundEveryFile) {
  const DownloadPolicy defaults;
  EXPECT_EQ(defaults.retry_wait, DOWNLOAD_RETRY_WAIT);
  EXPECT_EQ(defaults.max_retries, DOWNLOAD_MAX_RETRIES);
  EXPECT_EQ(defaults.low_speed_limit, DOWNLOAD_LOW_SPEED_LIMIT);
  EXPECT_EQ(defaults.low_speed_time, DOWNLOAD_LOW_SPEED_TIME);
  EXPECT_EQ(defaults.connect_timeout, DOWNLOAD_CONNECT_TIMEOUT);
  EXPECT_EQ(defaults.file_time_limit, DOWNLOAD_FILE_TIME_LIMIT);
  EXPECT_EQ(defaults.max_bytes, DOWNLOAD_SIZE_LIMIT);
  EXPECT_EQ(defaults.progress_delay, DOWNLOAD_PROGRESS_DELAY);
  EXPECT_EQ(defaults.progress_interval, DOWNLOAD_PROGRESS_INTERVAL);

  EXPECT_EQ(DOWNLOAD_RETRY_WAIT, 3s);
  EXPECT_EQ(DOWNLOAD_MAX_RETRIES, 2);
  EXPECT_EQ(DOWNLOAD_LOW_SPEED_LIMIT, 1024);
  EXPECT_EQ(DOWNLOAD_LOW_SPEED_TIME, 10s);
  EXPECT_EQ(DOWNLOAD_CONNECT_TIMEOUT, 15s);
  EXPECT_EQ(DOWNLOAD_FILE_TIME_LIMIT, 120s);
  EXPECT_EQ(DOWNLOAD_SIZE_LIMIT, 32u << 20);
  EXPECT_EQ(DOWNLOAD_PROGRESS_DELAY, 2s);
  EXPECT_EQ(DOWNLOAD_PROGRESS_INTERVAL, 1s);

  // A server that sends a byte a second is far below the floor, and one that stops answering
  // costs each attempt the stall time: every attempt and wait of it fits in the file's time.
  EXPECT_GT(defaults.low_speed_limit, 100);
  // Three attempts of 10 s and two waits of 3 s make 36 s, within both the 120 s for a file and
  // the minute asked for below. Raising the retries or the stall time can break this sum. The time
  // to connect isn't part of it.
  const auto silent_server =
      (defaults.max_retries + 1) * defaults.low_speed_time + defaults.max_retries * defaults.retry_wait;
  EXPECT_LE(silent_server, defaults.file_time_limit);
  EXPECT_LE(silent_server, 1min);
  EXPECT_LE(defaults.file_time_limit, 3min);
}

// The smaller of the two limits wins: 4096 lowers the default of 32 MB, but leaves a policy that
// already stands at 1000 alone. The other settings are carried over, as the retry wait shows.
TEST(DownloadPolicy, AKindsLimitOnlyLowersTheSize) {
  DownloadPolicy small = FAST;
  small.max_bytes = 1000;
  EXPECT_EQ(limited_to(FAST, 4096).max_bytes, 4096u);
  EXPECT_EQ(limited_to(small, 4096).max_bytes, 1000u);
  EXPECT_EQ(limited_to(FAST, 4096).retry_wait, FAST.retry_wait);
}

// Units step by 1024, so 1023 is still given in bytes. The 5 bytes beyond 20 KB disappear from the
// text, while one and a half megabytes keep their decimal and whole numbers show none.
TEST(DownloadSize, TextsInBytesKilobytesAndMegabytes) {
  struct Case {
    std::uint64_t bytes;
    std::string expected;
  };
  const Case cases[] = {{0, "0 bytes"},           {1, "1 byte"},      {1023, "1023 bytes"},       {1024, "1 KB"},
                        {20 * 1024 + 5, "20 KB"}, {1u << 20, "1 MB"}, {(3u << 20) / 2, "1.5 MB"}, {32u << 20, "32 MB"},
                        {2ull << 30, "2 GB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(size_text(c.bytes), c.expected);
  }
}

// Bytes keep arriving here, so a limit that merely waited for silence wouldn't end the transfer.
// Ten bytes a second are far below the floor of 1024, and each of the two attempts is cut off
// after about a second.
TEST(Download, GivesUpOnATrickleBelowTheSpeedFloor) {
  HttpTestServer server;
  // A byte every 100 ms: the whole body would take 10 seconds.
  server.add_handler("/f.json", [](const HttpRequest&) {
    return HttpReply::trickle("{\"" + std::string(90, 'a') + "\": 1}", 1, 100ms);
  });
  TempDir dir;
  write_file(dir / "f.json", "old");
  // The program's speed floor, with a stall counted after one second instead of ten.
  DownloadPolicy policy;
  policy.retry_wait = 0ms;
  policy.low_speed_time = 1s;
  policy.max_retries = 1;
  const auto start = std::chrono::steady_clock::now();

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", false, policy);

  // Well below the nearly 10 seconds that the 97 bytes take, so passing means that the transfer
  // was cut off and not read to its end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 7s);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "old");
  EXPECT_EQ(server.request_count("/f.json"), 2);
  // Two attempts but one such line: it goes with the retry, and the final failure has its own
  // message.
  EXPECT_EQ(count_of(outcome.err, "Socket timeout: "), 1u) << outcome.err;
  EXPECT_NE(outcome.flat.find(squash((dir / "f.json").string() + " failed to download.")), std::string::npos)
      << outcome.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The connection is accepted but no answer comes, so the stall limit has to end each attempt
// before the first byte. Three attempts of about a second stay well within the 10 seconds allowed.
TEST(Download, GivesUpOnAServerThatNeverAnswersAfterItsTries) {
  HttpTestServer server;
  server.add_handler("/hash.json", [](const HttpRequest&) { return HttpReply::silence(); });
  TempDir dir;
  const auto start = std::chrono::steady_clock::now();

  Outcome outcome = run_download(server.url("/hash.json"), dir / "hash.json");

  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(server.request_count("/hash.json"), FAST.max_retries + 1);
  EXPECT_EQ(count_of(outcome.err, "Socket timeout: "), static_cast<std::size_t>(FAST.max_retries)) << outcome.err;
  EXPECT_FALSE(fs::exists(dir / "hash.json"));
}

TEST(Download, AFileGetsNoMoreThanItsTime) {
  HttpTestServer server;
  // 20 KB a second, well above the speed floor, but the whole body would take 50 seconds.
  server.add_handler("/f.json",
                     [](const HttpRequest&) { return HttpReply::trickle(std::string(1 << 20, 'x'), 2000, 100ms); });
  TempDir dir;
  write_file(dir / "f.json", "old");
  DownloadPolicy policy = FAST;
  // The limit covers the file as a whole and not each attempt. The first attempt uses up the 2
  // seconds, so no retry follows although FAST has two, and the message names the time limit.
  policy.file_time_limit = 2s;
  const auto start = std::chrono::steady_clock::now();

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", false, policy);

  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 6s);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(server.request_count("/f.json"), 1) << "no time is left for another attempt";
  EXPECT_EQ(read_file(dir / "f.json"), "old");
  EXPECT_NE(outcome.flat.find("]: Socket timeout: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.flat.find(squash((dir / "f.json").string() + " failed to download within 2 seconds.")),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("Trying again"), std::string::npos) << outcome.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// With an announced length the answer can be refused before its body, without one the size shows
// only as bytes arrive. Both ways must lead to the same message, one request and an untouched
// file.
TEST(Download, RefusesABodyOverTheSizeLimitAsSoonAsItShows) {
  struct Case {
    std::string name;
    bool announced;
  };
  const Case cases[] = {{"its length announced", true}, {"its length not announced", false}};
  constexpr std::uint64_t SENT = 64ull << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    server.add_handler("/f.json", [&c](const HttpRequest&) { return HttpReply::generated(SENT, c.announced); });
    TempDir dir;
    write_file(dir / "f.json", "{\"good\": 1}");
    DownloadPolicy policy = FAST;
    policy.max_bytes = 1 << 20;

    Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", false, policy);

    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(server.request_count("/f.json"), 1) << "an answer that is too large is not asked for again";
    // The limit is 1 MB and the body 64 MB. Half of it leaves ample room for what the server
    // pushes into socket buffers before it notices that the connection is closed.
    EXPECT_LT(server.body_bytes_sent("/f.json"), SENT / 2) << "the body is not read to its end";
    EXPECT_NE(outcome.flat.find(squash(Font::b + server.url("/f.json") + Font::be +
                                       " isn't usable: it's larger than 1 MB, more than such a file can be")),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("]: Skipping...\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(read_file(dir / "f.json"), "{\"good\": 1}");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// The limit is inclusive: 3145728 bytes pass and 3145729 don't. The case one byte over has no
// announced length, so it must be caught while the body is being received.
TEST(Download, StreamsABodyUpToTheSizeLimitIntoTheFile) {
  struct Case {
    std::string name;
    std::uint64_t size;
    bool announced;
  };
  constexpr std::uint64_t LIMIT = 3 << 20;
  const Case cases[] = {
      {"exactly the limit, announced", LIMIT, true},
      {"exactly the limit, not announced", LIMIT, false},
      {"one byte over the limit, not announced", LIMIT + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    server.add_handler("/new/f.json", [&c](const HttpRequest&) { return HttpReply::generated(c.size, c.announced); });
    TempDir dir;
    DownloadPolicy policy = FAST;
    policy.max_bytes = LIMIT;

    Outcome outcome = run_download(server.url("/new/f.json"), dir / "new/deeper/f.json", false, policy);

    const bool fits = c.size <= LIMIT;
    EXPECT_EQ(outcome.failed, !fits) << outcome.err;
    if (fits) {
      const std::string written = read_file(dir / "new/deeper/f.json");
      // Ends the test on a wrong size, as the loop below indexes up to the expected size.
      ASSERT_EQ(written.size(), c.size);
      bool same = true;
      // Each byte is compared with the one generated for its position, so a piece that is lost,
      // repeated or out of order is noticed even if the size is right. The loop stops at the first
      // difference.
      for (std::uint64_t i = 0; i < c.size && same; ++i) same = written[i] == HttpReply::generated_byte(i);
      EXPECT_TRUE(same);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir / "new/deeper"), fs::directory_iterator()), 1);
    } else {
      // The folders made for the body go again with it.
      EXPECT_FALSE(fs::exists(dir / "new")) << outcome.err;
    }
  }
}

// Folders created for a download are removed again when it fails, but the cleaning must stop at
// folders that were there before: "data" stays, although it's empty, and "new" goes with all below
// it.
TEST(Download, LeavesNoFoldersOrTemporariesBehindAFailure) {
  struct Case {
    std::string name;
    HttpReply reply;
  };
  const Case cases[] = {
      {"a refused body", HttpReply::ok("<html>Sign in</html>")},
      {"a body cut short every time", HttpReply::truncated("{\"a\": \"0123456789\"}")},
  };
  const DownloadCheck json_only = [](const std::string& body) {
    return body.starts_with("{") ? std::string() : std::string("it isn't JSON");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    server.add_handler("/f.json", [&c](const HttpRequest&) { return c.reply; });
    TempDir dir;
    fs::create_directories(dir / "data");

    testing::internal::CaptureStderr();
    const bool failed =
        download({server.url("/f.json"), (dir / "data/new/deeper/f.json").string()}, true, FAST, json_only);
    // The text is dropped, but the call is still needed: it ends the capture, and the next round
    // can't start one before that.
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(failed);
    EXPECT_TRUE(fs::is_directory(dir / "data"));
    EXPECT_FALSE(fs::exists(dir / "data/new"));
  }
}

TEST(Download, ShowsHowFarADownloadThatTakesLongHasGot) {
  struct Case {
    std::string name;
    bool report_download;
  };
  const Case cases[] = {{"with its own progress line", true}, {"under a line of its caller", false}};
  // The text around the filler is 9 bytes long, so the body has exactly 20480 bytes and its total
  // reads "20 KB".
  const std::string body = "{\"a\": \"" + std::string(20 * 1024 - 9, 'x') + "\"}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    // 20 KB in a second and a half.
    server.add_handler("/f.json", [&body](const HttpRequest&) { return HttpReply::trickle(body, 1400, 100ms); });
    TempDir dir;
    DownloadPolicy policy = FAST;
    // At 14000 bytes a second the transfer lasts about 1.5 seconds. A first line after 300 ms and
    // further ones every 200 ms leave time for several, of which the checks below need two.
    policy.progress_delay = 300ms;
    policy.progress_interval = 200ms;

    Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", c.report_download, policy);

    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(read_file(dir / "f.json"), body);
    const std::string progress = "• Downloading " + Font::b + "f.json" + Font::be + "... ";
    const std::size_t first = outcome.err.find(progress);
    ASSERT_NE(first, std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(" of 20 KB", first), std::string::npos) << outcome.err;
    // Each later line replaces the one before, as nothing else was printed in between.
    const std::size_t second = outcome.err.find(progress, first + progress.size());
    ASSERT_NE(second, std::string::npos) << outcome.err;
    const std::string replacing = Font::overwrite + Font::end;
    // Looks at the characters directly in front of the second line. They must be the replacing
    // sequence, as other output in between would mean that the wrong line is overwritten.
    EXPECT_EQ(outcome.err.substr(second - replacing.size(), replacing.size()), replacing) << outcome.err;
    if (!c.report_download) {
      // The caller's line may not be ended, so the first one starts a line of its own.
      EXPECT_EQ(outcome.err.substr(0, outcome.err.find("•")), Font::end + "\n") << outcome.err;
    }
  }
}

// The default policy waits 2 seconds before it shows progress, and about 100 KB from the same
// machine arrive long before that. With the report off as well, stderr must stay empty.
TEST(Download, AQuickDownloadShowsNoProgress) {
  HttpTestServer server;
  server.add_file("/f.json", std::string(100000, ' ') + "{}");
  TempDir dir;
  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json", false, DownloadPolicy{});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.err, "");
}
