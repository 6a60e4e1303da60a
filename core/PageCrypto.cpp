/*
 * Puts a page cipher and a page MAC that keep their OpenSSL contexts into SQLCipher's provider
 * table, and derives raw file keys with PBKDF2. install() starts the engine, checks the library,
 * saves the provider's own entries, compares both sets on random data and only then writes to the
 * table. The replacements pass key sizes or ciphers they don't handle to the saved entries, so
 * those must be set before either one runs. Contexts belong to one thread, so pages can be worked
 * on by several threads with no lock in this code.
 */
#include "core/PageCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cstring>
#include <strings.h>

namespace {

// The engine's provider table, as SQLCipher 3 lays it out (the library
// exports the table but not its header).
struct Provider {
    // The library's table is read and written through this layout, so the order and signature of
    // the entries must match it exactly. One entry moved, added or dropped would send the calls
    // after it through the wrong pointer.
    int (*activate)(void *ctx);
    int (*deactivate)(void *ctx);
    const char *(*get_provider_name)(void *ctx);
    int (*add_random)(void *ctx, void *buffer, int length);
    int (*random)(void *ctx, void *buffer, int length);
    int (*hmac)(void *ctx, unsigned char *key, int key_sz, unsigned char *in, int in_sz, unsigned char *in2,
                int in2_sz, unsigned char *out);
    int (*kdf)(void *ctx, const unsigned char *pass, int pass_sz, unsigned char *salt, int salt_sz, int workfactor,
               int key_sz, unsigned char *key);
    int (*cipher)(void *ctx, int mode, unsigned char *key, int key_sz, unsigned char *iv, unsigned char *in,
                  int in_sz, unsigned char *out);
    int (*set_cipher)(void *ctx, const char *cipher_name);
    const char *(*get_cipher)(void *ctx);
    int (*get_key_sz)(void *ctx);
    int (*get_iv_sz)(void *ctx);
    int (*get_block_sz)(void *ctx);
    int (*get_hmac_sz)(void *ctx);
    int (*ctx_copy)(void *target_ctx, void *source_ctx);
    int (*ctx_cmp)(void *c1, void *c2);
    int (*ctx_init)(void **ctx);
    int (*ctx_free)(void **ctx);
    int (*fips_status)(void *ctx);
    const char *(*get_provider_version)(void *ctx);
};

}  // namespace

extern "C" {
// Declared by hand with C linkage; the names must equal the library's exported symbols or the
// program won't link.
void sqlcipher_activate();
Provider *sqlcipher_get_provider();
}

namespace {

constexpr int kKeySize = 32;   // AES-256
constexpr int kMacSize = 20;   // HMAC-SHA1, the file's MAC
constexpr int kMaxMacKey = 64; // a longer key would be hashed first: left to the provider

// Set by install() before the replacements can be called, and only read after that, which is why
// they need no lock.
decltype(Provider::hmac) g_stockHmac = nullptr;
decltype(Provider::cipher) g_stockCipher = nullptr;
decltype(Provider::get_cipher) g_cipherName = nullptr;

// Fetched once and kept for the process, so a page costs no algorithm lookup. Null when OpenSSL
// can't supply it; install() checks that before going on.
EVP_CIPHER *aes()
{
    static EVP_CIPHER *const c = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return c;
}
EVP_MAC *hmacAlgorithm()
{
    static EVP_MAC *const m = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return m;
}

// One thread's contexts: a cipher context for each direction and a MAC
// context, each with the key it was last given.
struct Contexts {
    EVP_CIPHER_CTX *cipher[2] = {nullptr, nullptr};  // decrypt, encrypt
    // Meaningful only where keyed is true for the same direction; compared with the incoming key
    // to tell a repeated key from a new one.
    unsigned char key[2][kKeySize];
    bool keyed[2] = {false, false};
    EVP_MAC_CTX *mac = nullptr;
    unsigned char macKey[kMaxMacKey];
    // -1 equals no accepted key length, so the first call, and the call after a failed start,
    // gives the context its key in full.
    int macKeySize = -1;
    // Runs when the thread ends. The free calls accept null for contexts that were not made, and
    // the key copies are wiped with a call the compiler may not drop.
    ~Contexts()
    {
        EVP_CIPHER_CTX_free(cipher[0]);
        EVP_CIPHER_CTX_free(cipher[1]);
        EVP_MAC_CTX_free(mac);
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(macKey, sizeof macKey);
    }
};
Contexts &contexts()
{
    thread_local Contexts c;
    return c;
}

// MACs in followed by in2 as one message, starting over from the thread's keyed context when the
// key repeats.
int pageHmac(void *ctx, unsigned char *key, int key_sz, unsigned char *in, int in_sz, unsigned char *in2, int in2_sz,
             unsigned char *out)
{
    if (key_sz < 0 || key_sz > kMaxMacKey)
        return g_stockHmac(ctx, key, key_sz, in, in_sz, in2, in2_sz, out);
    Contexts &t = contexts();
    if (!t.mac) {
        t.mac = EVP_MAC_CTX_new(hmacAlgorithm());
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // On failure the half-made context is dropped and the pointer cleared, so a later call
        // starts afresh instead of using a context without a digest.
        if (!t.mac || !EVP_MAC_CTX_set_params(t.mac, params)) {
            EVP_MAC_CTX_free(t.mac);
            t.mac = nullptr;
            return SQLITE_ERROR;
        }
    }
    // The same key as last time: the context starts again from its key.
    const bool same = key_sz == t.macKeySize && CRYPTO_memcmp(t.macKey, key, size_t(key_sz)) == 0;
    // A null key makes OpenSSL restart with the key the context already holds. After a failure
    // that state can't be relied on, so the remembered key is forgotten.
    if (!EVP_MAC_init(t.mac, same ? nullptr : key, same ? 0 : size_t(key_sz), nullptr)) {
        t.macKeySize = -1;
        return SQLITE_ERROR;
    }
    if (!same) {
        std::memcpy(t.macKey, key, size_t(key_sz));
        t.macKeySize = key_sz;
    }
    size_t n = 0;
    // out has room for kMacSize bytes; a MAC of another length counts as an error.
    if (!EVP_MAC_update(t.mac, in, size_t(in_sz)) || !EVP_MAC_update(t.mac, in2, size_t(in2_sz))
        || !EVP_MAC_final(t.mac, out, &n, kMacSize) || n != kMacSize)
        return SQLITE_ERROR;
    return SQLITE_OK;
}

// Encrypts or decrypts one page in CBC mode, setting up the key only when it differs from the last
// one used in this direction.
int pageCipher(void *ctx, int mode, unsigned char *key, int key_sz, unsigned char *iv, unsigned char *in, int in_sz,
               unsigned char *out)
{
    // Asked at each call, because the cipher is a setting of the provider's context; anything but
    // AES-256-CBC goes to the provider's own entry.
    const char *name = g_cipherName(ctx);
    if (key_sz != kKeySize || !name || strcasecmp(name, "AES-256-CBC") != 0)
        return g_stockCipher(ctx, mode, key, key_sz, iv, in, in_sz, out);
    Contexts &t = contexts();
    const int m = mode ? 1 : 0;
    EVP_CIPHER_CTX *&c = t.cipher[m];
    if (!c && !(c = EVP_CIPHER_CTX_new()))
        return SQLITE_NOMEM;
    // The same key as last time: only the page's IV is new.
    const bool same = t.keyed[m] && CRYPTO_memcmp(t.key[m], key, kKeySize) == 0;
    // Null for cipher and key keeps the key schedule and sets just the IV. A failure clears keyed,
    // so the next call sets everything again.
    if (!EVP_CipherInit_ex2(c, same ? nullptr : aes(), same ? nullptr : key, iv, m, nullptr)) {
        t.keyed[m] = false;
        return SQLITE_ERROR;
    }
    if (!same) {
        // Pages are whole 16-byte blocks and must keep their length: with padding, 4048 bytes
        // would encrypt to 4064. The setting stays with the context while the key is reused.
        EVP_CIPHER_CTX_set_padding(c, 0);
        std::memcpy(t.key[m], key, kKeySize);
        t.keyed[m] = true;
    }
    int n = 0, last = 0;
    if (!EVP_CipherUpdate(c, out, &n, in, in_sz) || !EVP_CipherFinal_ex(c, out + n, &last) || n + last != in_sz)
        return SQLITE_ERROR;
    return SQLITE_OK;
}

// The library is SQLCipher 3 on OpenSSL, as the table above assumes.
bool expectedLibrary(Provider *p)
{
    // An in-memory database is enough to ask for the version. The finalize and close calls accept
    // null, so they also serve the failed paths.
    sqlite3 *h = nullptr;
    bool three = false;
    if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            three = v && std::strncmp(v, "3.", 2) == 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    // The table is called through only once the version is known to be 3, since its layout is
    // assumed from that.
    const char *name = three && p->get_provider_name ? p->get_provider_name(nullptr) : nullptr;
    return name && std::strcmp(name, "openssl") == 0;
}

// Ours against the provider's own: both directions, pages of the sizes the
// engine uses, keys changing and repeated, the MAC with its page number.
bool sameAsProvider(Provider *p)
{
    void *ctx = nullptr;
    if (p->ctx_init(&ctx) != SQLITE_OK || !ctx)
        return false;
    bool same = p->set_cipher(ctx, "aes-256-cbc") == SQLITE_OK;
    unsigned char keys[2][kKeySize], iv[16], page[4096], a[4096], b[4096], pgno[4];
    // Rounds 0 to 2 use the first key and 3 to 5 the second. Sizes alternate between 4048 and 976,
    // so each key is met new and repeated and with both sizes.
    for (int round = 0; same && round < 6; ++round) {
        const int size = round % 2 ? 1024 - 48 : 4096 - 48;
        if ((round % 3 == 0 && RAND_bytes(keys[round / 3], kKeySize) != 1) || RAND_bytes(iv, sizeof iv) != 1
            || RAND_bytes(page, sizeof page) != 1 || RAND_bytes(pgno, sizeof pgno) != 1)
            return p->ctx_free(&ctx), false;
        unsigned char *key = keys[round / 3];
        // Mode 0 decrypts random bytes, which works because no padding is checked.
        for (int mode = 0; same && mode < 2; ++mode) {
            std::memset(a, 0, sizeof a);
            std::memset(b, 0, sizeof b);
            unsigned char ivA[16], ivB[16];
            // Each side gets its own copy of the IV, as the entries take it through a writable
            // pointer.
            std::memcpy(ivA, iv, 16);
            std::memcpy(ivB, iv, 16);
            same = g_stockCipher(ctx, mode, key, kKeySize, ivA, page, size, a) == SQLITE_OK
                   && pageCipher(ctx, mode, key, kKeySize, ivB, page, size, b) == SQLITE_OK
                   && std::memcmp(a, b, size_t(size)) == 0;
        }
        same = same && g_stockHmac(ctx, key, kKeySize, page, size, pgno, 4, a) == SQLITE_OK
               && pageHmac(ctx, key, kKeySize, page, size, pgno, 4, b) == SQLITE_OK
               && std::memcmp(a, b, kMacSize) == 0;
    }
    p->ctx_free(&ctx);
    return same;
}

// The table is written last, so an early return leaves the provider as it was.
bool install()
{
    // Held for the life of the process: the provider table is then never
    // freed (the last connection closed would free it) and keeps our entries.
    // The engine first: activation takes the lock its start takes.
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    sqlcipher_activate();
    Provider *p = sqlcipher_get_provider();
    if (!p || !aes() || !hmacAlgorithm() || !expectedLibrary(p))
        return false;
    // Saved before sameAsProvider(), which calls through them, and before the table's entries are
    // replaced.
    g_stockHmac = p->hmac;
    g_stockCipher = p->cipher;
    g_cipherName = p->get_cipher;
    if (!g_stockHmac || !g_stockCipher || !g_cipherName || !sameAsProvider(p))
        return false;
    // Each connection copies the table when its codec is made.
    p->hmac = pageHmac;
    p->cipher = pageCipher;
    return true;
}

}  // namespace

namespace db::detail {

bool installPageCrypto()
{
    // A static's initialiser runs once even with several threads calling; a failed attempt is
    // remembered too and not repeated.
    static const bool installed = install();
    return installed;
}

// Gives 67 characters: x, a quote, 64 hex digits for the 32 key bytes, and a quote. The text is as
// secret as the key itself.
QByteArray rawKeyOf(const QByteArray &passphrase, const QByteArray &salt, int iterations)
{
    unsigned char key[kKeySize];
    if (salt.size() != 16 || iterations < 1
        || PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                                  reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                  iterations, kKeySize, key) != 1)
        return {};
    QByteArray raw = "x'" + QByteArray(reinterpret_cast<const char *>(key), kKeySize).toHex() + "'";
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

}  // namespace db::detail
