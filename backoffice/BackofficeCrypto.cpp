/*
 * Wraps OpenSSL for digests, random values and password hashes, and gives its results as
 * lower-case hex or plain text. HashPassword and VerifyPassword share Pbkdf2 and agree on one
 * stored format, which carries the iteration count and salt needed to repeat the computation. A
 * failing HMAC, PBKDF2 or random generator throws, while a stored password text that cannot be
 * parsed just does not verify.
 */
#include "BackofficeCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace backoffice
{

namespace
{
std::string ToHex(const unsigned char* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

bool FromHex(std::string_view hex, std::vector<unsigned char>& out)
{
    // Two digits make one byte, so an odd length cannot be valid. On false, `out` may hold the
    // bytes read so far and must not be used.
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // Both digits must be consumed: "4g" parses as 4 but stops one character early, so it is
        // refused.
        if (ec != std::errc() || end != hex.data() + i + 2)
            return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

std::vector<unsigned char> Pbkdf2(std::string_view secret, const std::vector<unsigned char>& salt,
                                  int iterations)
{
    // The 32 bytes asked for here are the length VerifyPassword requires of a stored hash.
    std::vector<unsigned char> out(32);
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}
} // namespace

std::string BackofficeCrypto::HmacSha256Hex(std::string_view message, std::string_view key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    static const unsigned char emptyKey = 0;
    // An empty string_view may have a null data pointer. Pointing at a real byte with length 0
    // gives HMAC a non-null key of no bytes.
    const void* keyData = key.empty() ? static_cast<const void*>(&emptyKey) : key.data();
    if (!HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length))
        throw std::runtime_error("HMAC failed");
    // `length` is what HMAC wrote, 32 bytes for SHA-256; the buffer is sized for the largest
    // digest.
    return ToHex(digest, length);
}

std::string BackofficeCrypto::Sha256Hex(std::string_view data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return ToHex(digest, sizeof digest);
}

std::string BackofficeCrypto::RandomHex(std::size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("no random bytes available");
    return ToHex(buffer.data(), buffer.size());
}

std::string BackofficeCrypto::RandomUuid()
{
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("no random bytes available");
    // The high half of byte 6 becomes version 4, so 0xab turns into 0x4b. The top two bits of byte
    // 8 become binary 10, the standard variant, so 0xff turns into 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    const std::string hex = ToHex(b, sizeof b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

std::string BackofficeCrypto::HashPassword(std::string_view secret)
{
    // A new salt on each call gives the same password a different stored text each time, so stored
    // texts cannot be compared with each other; use VerifyPassword.
    std::vector<unsigned char> salt(16);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes available");
    const auto hash = Pbkdf2(secret, salt, PasswordIterations);
    // The count is stored with the hash, so raising PasswordIterations later leaves older
    // passwords verifiable.
    return "pbkdf2-sha256$" + std::to_string(PasswordIterations) + "$" + ToHex(salt.data(), salt.size()) +
           "$" + ToHex(hash.data(), hash.size());
}

bool BackofficeCrypto::VerifyPassword(std::string_view secret, std::string_view stored)
{
    // pbkdf2-sha256$ITERATIONS$SALT$HASH
    const std::string_view prefix = "pbkdf2-sha256$";
    if (stored.substr(0, prefix.size()) != prefix)
        return false;
    stored.remove_prefix(prefix.size());
    const auto p1 = stored.find('$');
    // With the prefix gone, "120000$SALT$HASH" has p1 at 6, and a 32-digit salt puts p2 at 39. If
    // the first '$' is missing, p2 is npos too, so one test covers both.
    const auto p2 = p1 == std::string_view::npos ? p1 : stored.find('$', p1 + 1);
    if (p2 == std::string_view::npos)
        return false;
    int iterations = 0;
    const auto itText = stored.substr(0, p1);
    if (std::from_chars(itText.data(), itText.data() + itText.size(), iterations).ec != std::errc() ||
        iterations < 1)
        return false;
    std::vector<unsigned char> salt, expected;
    // The length must be checked before the comparison below, which reads 32 bytes from both
    // buffers.
    if (!FromHex(stored.substr(p1 + 1, p2 - p1 - 1), salt) || !FromHex(stored.substr(p2 + 1), expected) ||
        expected.size() != 32)
        return false;
    // Uses the stored count, not PasswordIterations.
    const auto actual = Pbkdf2(secret, salt, iterations);
    // Takes the same time wherever the hashes differ.
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

bool BackofficeCrypto::ConstantTimeEquals(std::string_view given, std::string_view expected)
{
    // Comparing fixed-size digests hides the expected length as well as the content.
    unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(given.data()), given.size(), a);
    SHA256(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(), b);
    return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

} // namespace backoffice
