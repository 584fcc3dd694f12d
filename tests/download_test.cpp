#include "modules/download.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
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

struct Outcome {
  bool failed = false;
  std::string err;
  std::string flat;  // err with white space squashed
};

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
  server.add_file("/data/list.json", "{\"a\": 1}\r\n");
  TempDir dir;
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

TEST(Download, ReplacesAnExistingFile) {
  HttpTestServer server;
  server.add_file("/f.json", "new");
  TempDir dir;
  write_file(dir / "f.json", "old contents that are longer");

  EXPECT_FALSE(run_download(server.url("/f.json"), dir / "f.json").failed);
  EXPECT_EQ(read_file(dir / "f.json"), "new");
}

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
  std::size_t at = err.find("  • [");
  ASSERT_NE(at, std::string::npos) << err;
  std::string stamp = err.substr(at + std::string("  • [").size(), 20);
  ASSERT_EQ(stamp.size(), 20u);
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 12u, 13u, 15u, 16u, 18u, 19u})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
  EXPECT_EQ(stamp.substr(4, 1) + stamp.substr(7, 1) + stamp.substr(10, 2) + stamp.substr(14, 1) + stamp.substr(17, 1),
            "//, ::");
  EXPECT_EQ(count_of(err, "  • [" + stamp.substr(0, 10)), 2u) << err;
}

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
  server.add_handler("/f.json", [](const HttpRequest& request) {
    return request.count <= 2 ? HttpReply::drop() : HttpReply::ok("third time");
  });
  TempDir dir;

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "third time");
  EXPECT_EQ(server.request_count("/f.json"), 3);
  EXPECT_EQ(count_of(outcome.err, "Socket error: "), 2u) << outcome.err;
  EXPECT_NE(outcome.err.find("]: Trying again in 5 seconds (1/5)..."), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("]: Trying again in 5 seconds (2/5)..."), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("(3/5)"), std::string::npos) << outcome.err;
}

TEST(Download, SucceedsOnTheSixthAttempt) {
  HttpTestServer server;
  server.add_handler("/f.json", [](const HttpRequest& request) {
    return request.count <= 5 ? HttpReply::drop() : HttpReply::ok("finally");
  });
  TempDir dir;

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "finally");
  EXPECT_EQ(count_of(outcome.err, "Trying again in 5 seconds"), 5u);
  EXPECT_EQ(outcome.flat.find("failed to download."), std::string::npos);
}

TEST(Download, GivesUpAfterSixAttemptsOnAnUnreachableServer) {
  TempDir dir;
  write_file(dir / "f.json", "old");
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/f.json";

  Outcome outcome = run_download(url, dir / "f.json");

  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(read_file(dir / "f.json"), "old");
  EXPECT_EQ(count_of(outcome.err, "Something unexpected happened: "), 5u) << outcome.err;
  for (int n = 1; n <= 5; ++n)
    EXPECT_NE(outcome.err.find("(" + std::to_string(n) + "/5)..."), std::string::npos) << n;
  EXPECT_NE(outcome.flat.find("]: " + squash((dir / "f.json").string() + " failed to download.")), std::string::npos)
      << outcome.err;
}

TEST(Download, WaitsBetweenRetries) {
  TempDir dir;
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/f.json";
  DownloadPolicy policy = FAST;
  policy.retry_wait = 40ms;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(run_download(url, dir / "f.json", false, policy).failed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5 * 40ms);
}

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
  write_file(dir / "secret.txt", "local secret");
  server.add_redirect("/f.json", "file://" + (dir / "secret.txt").string());

  Outcome outcome = run_download(server.url("/f.json"), dir / "f.json");

  EXPECT_TRUE(outcome.failed);
  EXPECT_FALSE(fs::exists(dir / "f.json"));
  EXPECT_NE(outcome.flat.find("]: Something unexpected happened: "), std::string::npos) << outcome.err;
}

TEST(Download, RefusesAnAddressThatIsNotHttp) {
  TempDir dir;
  write_file(dir / "secret.txt", "local secret");
  Outcome outcome = run_download("file://" + (dir / "secret.txt").string(), dir / "copy.txt");
  EXPECT_TRUE(outcome.failed);
  EXPECT_FALSE(fs::exists(dir / "copy.txt"));
}

TEST(Download, BoundsARedirectLoop) {
  HttpTestServer server;
  server.add_redirect("/loop.json", "/loop.json");
  TempDir dir;

  Outcome outcome = run_download(server.url("/loop.json"), dir / "loop.json");

  EXPECT_TRUE(outcome.failed);
  // Six attempts, each following at most five redirects; a failure of no particular kind.
  EXPECT_LE(server.request_count("/loop.json"), 6 * 6);
  EXPECT_EQ(count_of(outcome.flat, "]: Something unexpected happened." + Font::end), 5u) << outcome.err;
}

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
  EXPECT_NE(outcome.err.rfind(Font::overwrite, at), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(Font::overwrite, at + progress.size()), std::string::npos) << outcome.err;
}

TEST(Download, OnlyAFinalSuccessWithABodyIsAFile) {
  struct Case {
    std::string name;
    HttpReply reply;
    std::string message;  // in the warning, white space squashed
    int requests;         // answers of the server are final; a cut transfer is tried six times
  };
  const std::string html = "<html><body>Choose one</body></html>";
  const Case cases[] = {
      {"204", HttpReply::answer(204, ""), "Data not retrieved: 204 No Content (the answer holds no file)", 1},
      {"empty 200", HttpReply::answer(200, ""), "Data not retrieved: 200 OK (the answer holds no file)", 1},
      {"300 with a body", HttpReply::answer(300, html, {{"Content-Type", "text/html"}}),
       "Data not retrieved: 300 Multiple Choices", 1},
      {"301 without Location", HttpReply::answer(301, html), "Data not retrieved: 301 Moved Permanently", 1},
      {"304", HttpReply::answer(304, ""), "Data not retrieved: 304 Not Modified", 1},
      {"body cut short", HttpReply::truncated("{\"a\": \"0123456789\"}"), "failed to download.", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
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
