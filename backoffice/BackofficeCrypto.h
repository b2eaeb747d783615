#pragma once

// Hashing and random values for keys and passwords (OpenSSL libcrypto).

#include <cstddef>
#include <string>
#include <string_view>

namespace backoffice
{

class BackofficeCrypto
{
public:
    // 64 lower-case hex digits; what the client sends in place of a password (empty key).
    static std::string HmacSha256Hex(std::string_view message, std::string_view key = {});
    static std::string Sha256Hex(std::string_view data);
    // `bytes` random bytes from the system's generator, as lower-case hex.
    static std::string RandomHex(std::size_t bytes);
    // A fresh UUID (version 4) in the usual 8-4-4-4-12 form.
    static std::string RandomUuid();

    // Salted PBKDF2-HMAC-SHA256 of `secret`, stored as "pbkdf2-sha256$ITERATIONS$SALT$HASH".
    static std::string HashPassword(std::string_view secret);
    static bool VerifyPassword(std::string_view secret, std::string_view stored);

    // Compares without leaking where the texts differ or how long the expected one is.
    static bool ConstantTimeEquals(std::string_view given, std::string_view expected);

    static constexpr int PasswordIterations = 120000;
};

} // namespace backoffice
