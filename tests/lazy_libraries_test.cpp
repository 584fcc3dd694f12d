/*
 * Checks that the function tables handed out by LazyLibraries::curl() and crypto() hold working
 * pointers, by setting up a curl handle without starting a transfer and by hashing "abc" through
 * the EVP calls.
 */
#include "modules/lazy_libraries.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(LazyLibraries, CurlFunctionsAreBoundAndWork) {
  const CurlFunctions& api = LazyLibraries::curl();
  ASSERT_NE(api.easy_strerror, nullptr);
  EXPECT_EQ(std::string(api.easy_strerror(CURLE_OK)), "No error");
  CURL* handle = api.easy_init();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(api.easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
  api.easy_cleanup(handle);
  EXPECT_EQ(&LazyLibraries::curl(), &api);  // loaded once
}

TEST(LazyLibraries, CryptoFunctionsMakeTheKnownDigest) {
  const CryptoFunctions& api = LazyLibraries::crypto();
  EVP_MD_CTX* context = api.md_ctx_new();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(api.digest_init_ex(context, api.sha256(), nullptr), 1);
  ASSERT_EQ(api.digest_update(context, "abc", 3), 1);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ASSERT_EQ(api.digest_final_ex(context, digest, &length), 1);
  api.md_ctx_free(context);
  ASSERT_EQ(length, 32u);
  // SHA-256 of "abc" starts with byte ba and ends with ad, so the two ends are enough to recognise
  // it.
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[31], 0xad);
}
