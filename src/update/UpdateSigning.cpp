/*
 * Provides the cryptographic helpers of the update client through OpenSSL: an HMAC-SHA256 request
 * signature encoded as Base64, the wall-clock time in milliseconds as decimal text, and a
 * streaming SHA-256 of a file as lower-case hex. The functions share no state and can be called in
 * any order.
 */
#include "update/UpdateSigning.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/hmac.h>

std::string BuildHmacBase64(const std::string& Data, const std::string& Key)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // One-shot HMAC with the key length narrowed to int. A null result means OpenSSL failed, and
    // that is reported by throwing.
    const unsigned char* result = HMAC(EVP_sha256(), Key.data(), static_cast<int>(Key.size()),
                                       reinterpret_cast<const unsigned char*>(Data.data()),
                                       Data.size(), digest.data(), &length);
    if (result == nullptr) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    // Base64 needs 4 characters per started 3 bytes. The SHA-256 digest is 32 bytes, so (32+2)/3 =
    // 11 groups give 44 characters.
    std::string encoded(4 * ((length + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                        digest.data(), static_cast<int>(length));
    // The string is cut to the count EVP_EncodeBlock returns, which excludes its terminating NUL,
    // leaving 44 characters.
    encoded.resize(static_cast<std::size_t>(written));
    return encoded;
}

std::int64_t UpdateTimestampMs()
{
    // system_clock is wall time since the Unix epoch, so the value follows clock changes, unlike
    // steady_clock.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::string UpdateTimestampText()
{
    return std::to_string(UpdateTimestampMs());
}

bool Sha256OfFile(const std::string& Path, std::string& Hex, std::string& Error)
{
    Hex.clear();
    Error.clear();
    // The deleter closes the file on every return path below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(Path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        Error = "cannot open " + Path;
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        Error = "SHA-256 unavailable";
        return false;
    }
    // The file is hashed in 64 KiB chunks, so large packages are never held in memory whole.
    std::array<unsigned char, 64 * 1024> buffer{};
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // A zero-byte read skips the update call. An empty file therefore hashes as empty input.
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), got) != 1) {
            Error = "SHA-256 failed";
            return false;
        }
        // A short read means end of file or an error, and ferror tells them apart. A file of
        // exactly 65536 bytes takes one full read, then one read of 0 bytes.
        if (got < buffer.size()) {
            if (std::ferror(file.get()) != 0) {
                Error = "read error on " + Path;
                return false;
            }
            break;
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        Error = "SHA-256 failed";
        return false;
    }
    static constexpr char hex[] = "0123456789abcdef";
    Hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte gives two digits, high nibble first: 0xA5 gives "a5", so 32 bytes give 64
        // digits.
        Hex.push_back(hex[digest[i] >> 4]);
        Hex.push_back(hex[digest[i] & 0x0F]);
    }
    return true;
}
