#pragma once
// The HTTP client and digest libraries, loaded on first use rather than when the program starts:
// with the libraries they bring in, they take longer to load than a small run takes, and only
// downloads and the updater need them.

#include <curl/curl.h>
#include <openssl/evp.h>

// The libcurl calls the program makes.
struct CurlFunctions {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
};

// The libcrypto calls the program makes (SHA-256 digests).
struct CryptoFunctions {
  decltype(&EVP_MD_CTX_new) md_ctx_new;
  decltype(&EVP_MD_CTX_free) md_ctx_free;
  decltype(&EVP_sha256) sha256;
  decltype(&EVP_DigestInit_ex) digest_init_ex;
  decltype(&EVP_DigestUpdate) digest_update;
  decltype(&EVP_DigestFinal_ex) digest_final_ex;
};

class LazyLibraries {
 public:
  // libcurl's functions, the library loaded by the first call (thread-safe); raises
  // std::runtime_error naming the library when it cannot be loaded. curl_global_init is not called.
  static const CurlFunctions& curl();
  // libcrypto's functions, loaded as curl() loads libcurl.
  static const CryptoFunctions& crypto();
};
