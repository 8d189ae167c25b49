/*
 * Wraps OpenSSL for the web server: digests and message codes as hex, random text, password
 * hashes, and sealing of short texts. Binary results leave as lower-case hex, and what comes back
 * in is decoded by Unhex, which refuses malformed input. Seal and Unseal derive the same key from
 * the caller's secret, so a text opens only with the secret that sealed it. Nothing is kept
 * between calls.
 */
#include "server/web/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace dorvek::web {

namespace {

// Each byte becomes two digits, high half first: 0xAF gives 10 and 15, hence "af".
std::string Hex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

// The reverse of Hex, accepting capitals too. An odd length or a character that is not a hex digit
// gives nothing, while empty input gives an empty vector, so callers check the size themselves.
std::optional<std::vector<unsigned char>> Unhex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> out(hex.size() / 2);
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = value(hex[2 * i]), lo = value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return out;
}

// EVP_Digest sets n to the digest's real size, so MD5 gives 32 characters and SHA-256 gives 64.
std::string Digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &n, md, nullptr);
    return Hex(out, n);
}

// Throws rather than returning, so no caller can go on with a predictable salt, nonce or text.
void RandomBytes(unsigned char* out, std::size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("secure random generator failed");
}

// HMAC-SHA256 turns a secret of whatever length into exactly the 32 bytes AES-256 takes. The label
// keeps this key apart from other uses of the same secret; changing it makes every text sealed
// before unreadable.
std::vector<unsigned char> SealKey(std::string_view secret) {
    std::vector<unsigned char> key(32);
    unsigned int n = 0;
    std::string label = "dorvek-web seal";
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(label.data()), label.size(), key.data(), &n);
    return key;
}

}  // namespace

std::string Crypto::Md5Hex(std::string_view bytes) {
    return Digest(EVP_md5(), bytes);
}
std::string Crypto::Sha256Hex(std::string_view bytes) {
    return Digest(EVP_sha256(), bytes);
}

std::string Crypto::HmacSha256Hex(std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &n);
    return Hex(out, n);
}

// The alphabet must hold 1 to 256 characters. With 62 of them, 256 % 62 is 8 and the limit 248:
// bytes 248 to 255 are thrown away, leaving exactly four byte values for each character. Without
// that the first eight characters would have five. With 32 the limit is 256 and no byte is lost.
std::string Crypto::RandomText(std::size_t length, std::string_view alphabet) {
    std::string out;
    out.reserve(length);
    // Rejection sampling keeps every character equally likely whatever the alphabet's size.
    const unsigned limit = 256u - (256u % alphabet.size());
    unsigned char buf[64];
    while (out.size() < length) {
        RandomBytes(buf, sizeof buf);
        for (unsigned char b : buf) {
            if (b >= limit) continue;
            out.push_back(alphabet[b % alphabet.size()]);
            // Stops within the buffer once the text is full; the remaining random bytes go unused.
            if (out.size() == length) break;
        }
    }
    return out;
}

// The result carries all that checking needs: "pbkdf2$", the iterations, 32 hex digits of salt and
// 64 of hash. Since the iterations travel with each hash, raising them for new passwords leaves
// older ones valid.
std::string Crypto::HashPassword(std::string_view password, int iterations) {
    unsigned char salt[16];
    RandomBytes(salt, sizeof salt);
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt, iterations,
                      EVP_sha256(), sizeof out, out);
    return "pbkdf2$" + std::to_string(iterations) + "$" + Hex(salt, sizeof salt) + "$" + Hex(out, sizeof out);
}

// Splits the stored text at its dollar signs, repeats the derivation with the salt and iterations
// found there and compares the hex. Text of another shape is a failed check, not an error.
bool Crypto::VerifyPassword(std::string_view password, std::string_view stored) {
    if (stored.substr(0, 7) != "pbkdf2$") return false;
    std::string_view rest = stored.substr(7);
    std::size_t a = rest.find('$');
    if (a == std::string_view::npos) return false;
    std::size_t b = rest.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    int iterations = 0;
    for (char c : rest.substr(0, a)) {
        // The bound is tested before the next digit is added, so the value never exceeds
        // 10,000,000 * 10 + 9, which fits an int.
        if (c < '0' || c > '9' || iterations > 10'000'000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    auto salt = Unhex(rest.substr(a + 1, b - a - 1));
    std::string_view expected = rest.substr(b + 1);
    // An empty iterations field leaves 0 and is refused here. 64 is the hex length of the 32 bytes
    // derived below.
    if (!salt || iterations <= 0 || expected.size() != 64) return false;
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt->data(),
                      static_cast<int>(salt->size()), iterations, EVP_sha256(), sizeof out, out);
    return ConstantTimeEquals(Hex(out, sizeof out), expected);
}

// Encrypts with AES-256-GCM and returns nonce, ciphertext and tag as one hex string: 5 bytes of
// text give 24 + 10 + 32 = 66 characters. The nonce is drawn anew for each call, because GCM
// breaks down when one repeats under the same key; so sealing a text twice gives different
// results.
std::string Crypto::Seal(std::string_view secret, std::string_view plain) {
    std::vector<unsigned char> key = SealKey(secret);
    unsigned char nonce[12];
    RandomBytes(nonce, sizeof nonce);
    std::vector<unsigned char> cipher(plain.size() + 16);
    unsigned char tag[16];
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce);
    EVP_EncryptUpdate(ctx, cipher.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx, cipher.data() + total, &len);
    total += len;
    // The tag exists only after the final step, so this order must stay.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag);
    EVP_CIPHER_CTX_free(ctx);
    return Hex(nonce, sizeof nonce) + Hex(cipher.data(), static_cast<std::size_t>(total)) +
           Hex(tag, sizeof tag);
}

// Gives nothing when the input is not hex, is too short, was altered or was sealed with another
// secret; the caller cannot tell which.
std::optional<std::string> Crypto::Unseal(std::string_view secret, std::string_view sealed) {
    auto bytes = Unhex(sealed);
    // 12 bytes of nonce and 16 of tag make 28, the size of a sealed empty text. What lies between
    // them is ciphertext: 33 bytes hold 5.
    if (!bytes || bytes->size() < 28) return std::nullopt;
    std::vector<unsigned char> key = SealKey(secret);
    const unsigned char* nonce = bytes->data();
    const unsigned char* cipher = bytes->data() + 12;
    int cipherLen = static_cast<int>(bytes->size() - 28);
    unsigned char tag[16];
    std::copy(bytes->end() - 16, bytes->end(), tag);
    std::string plain(static_cast<std::size_t>(cipherLen) + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, cipherLen);
    int total = len;
    // The tag has to be set before the final step, which compares it. Until that succeeds `plain`
    // holds unverified bytes, so a failure returns nothing of it.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, sizeof tag, tag);
    bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    plain.resize(static_cast<std::size_t>(total + len));
    return plain;
}

// Gathers the differences of all bytes instead of stopping at the first, so the time taken does
// not show how much of a guess matched. Different lengths return at once, so only the length can
// show.
bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace dorvek::web
