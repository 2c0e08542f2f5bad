/*
 * Derives keys with PBKDF2, makes random bytes and does AES-GCM encryption through OpenSSL
 * functions looked up at run time. aesGcmSeal and aesGcmOpen both get a prepared context from
 * cryptoGcmContext and share one layout, the ciphertext followed by its tag. Sealing reports
 * failure by throwing CryptoError; opening gives nullopt for data or keys that do not fit.
 */
#include "platform/crypto/crypto_primitives.h"

#include "app/base/system_library.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace crypto {

namespace {

// The cipher library's functions, found when first wanted (see app/base/system_library.h).
struct CryptoPrimitiveCalls
{
    // An OpenSSL function used in this code needs both an entry here and a member of the same name
    // below.
    explicit CryptoPrimitiveCalls(const SystemLibrary &library)
        : TAVRIN_LIBRARY_FUNCTION(library, EVP_CIPHER_CTX_new)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_CIPHER_CTX_free)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_CIPHER_CTX_ctrl)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_aes_128_gcm)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_aes_192_gcm)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_aes_256_gcm)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_EncryptInit_ex)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_DecryptInit_ex)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_EncryptUpdate)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_DecryptUpdate)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_EncryptFinal_ex)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_DecryptFinal_ex)
        , TAVRIN_LIBRARY_FUNCTION(library, PKCS5_PBKDF2_HMAC)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_sha256)
        , TAVRIN_LIBRARY_FUNCTION(library, RAND_bytes)
    {
    }
    // decltype takes the signature from the OpenSSL header without using the function itself, so
    // calls are type-checked yet need no linked symbol.
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl;
    decltype(&::EVP_aes_128_gcm) EVP_aes_128_gcm;
    decltype(&::EVP_aes_192_gcm) EVP_aes_192_gcm;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex;
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::RAND_bytes) RAND_bytes;
};

// The table is built on the first call and kept; C++ makes that first construction safe across
// threads.
const CryptoPrimitiveCalls &cryptoCalls()
{
    static const CryptoPrimitiveCalls calls(SystemLibrary::crypto());
    return calls;
}

// In bytes. aesGcmSeal appends this many and aesGcmOpen cuts them off, so changing it makes data
// sealed earlier unreadable.
constexpr int cryptoGcmTagLength = 16;

// Frees the context on each way out, including the early returns and throws.
struct CryptoCipherFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { cryptoCalls().EVP_CIPHER_CTX_free(ctx); }
};
using CryptoCipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CryptoCipherFree>;

// The key's length in bytes picks the AES variant: 32 bytes means AES-256. Another length gives
// null, which cryptoGcmContext passes on to its caller.
const EVP_CIPHER *cryptoGcmCipherFor(qsizetype keyLength)
{
    switch (keyLength) {
    case 16:
        return cryptoCalls().EVP_aes_128_gcm();
    case 24:
        return cryptoCalls().EVP_aes_192_gcm();
    case 32:
        return cryptoCalls().EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

const unsigned char *cryptoBytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// The non-const data() detaches a shared array first, so writing through this pointer does not
// change other copies.
unsigned char *cryptoBytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

/// Sets up a GCM context for `key` and `nonce`, or gives null when they are unusable.
CryptoCipherPtr cryptoGcmContext(const QByteArray &key, const QByteArray &nonce, bool encrypt,
                                 const QByteArray &associatedData)
{
    const EVP_CIPHER *cipher = cryptoGcmCipherFor(key.size());
    if (!cipher || nonce.isEmpty())
        return nullptr;
    CryptoCipherPtr ctx(cryptoCalls().EVP_CIPHER_CTX_new());
    // Running out of memory throws instead of giving null, so callers do not mistake it for a bad
    // key or nonce.
    if (!ctx)
        throw CryptoError("could not allocate a cipher context");
    // The first call sets only the cipher. The nonce length must be set before the nonce is read,
    // otherwise OpenSSL would take its default of 12 bytes whatever the real size.
    const int init = encrypt ? cryptoCalls().EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr)
                             : cryptoCalls().EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr);
    if (init != 1
        || cryptoCalls().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr)
               != 1)
        return nullptr;
    // The null cipher keeps the one chosen above; this call adds the key and nonce.
    const int keyed =
        encrypt ? cryptoCalls().EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, cryptoBytes(key), cryptoBytes(nonce))
                : cryptoCalls().EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, cryptoBytes(key), cryptoBytes(nonce));
    if (keyed != 1)
        return nullptr;
    int ignored = 0;
    // A null output buffer marks the bytes as associated data: covered by the tag but not
    // encrypted. They must go in before the text itself, and opening needs the same bytes as
    // sealing.
    if (!associatedData.isEmpty()) {
        const int aad = encrypt
                            ? cryptoCalls().EVP_EncryptUpdate(ctx.get(), nullptr, &ignored, cryptoBytes(associatedData),
                                                              static_cast<int>(associatedData.size()))
                            : cryptoCalls().EVP_DecryptUpdate(ctx.get(), nullptr, &ignored, cryptoBytes(associatedData),
                                                              static_cast<int>(associatedData.size()));
        if (aad != 1)
            return nullptr;
    }
    return ctx;
}

} // namespace

// The same password, salt, iterations and length give the same bytes again, so all but the
// password must be stored or fixed to repeat a key.
QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    if (iterations <= 0 || length <= 0)
        throw CryptoError("PBKDF2 needs a positive iteration count and length");
    QByteArray out(length, Qt::Uninitialized);
    if (cryptoCalls().PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()), cryptoBytes(salt),
                                        static_cast<int>(salt.size()), iterations, cryptoCalls().EVP_sha256(), length,
                                        cryptoBytes(out))
        != 1)
        throw CryptoError("PBKDF2-HMAC-SHA256 failed");
    return out;
}

QByteArray secureRandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // A count of zero gives an empty array without a call. A failure throws, so the uninitialized
    // buffer is not returned as if it were random.
    if (count > 0 && cryptoCalls().RAND_bytes(cryptoBytes(out), count) != 1)
        throw CryptoError("the secure random generator failed");
    return out;
}

// The caller chooses the nonce and must not use it twice with one key, as GCM's protection depends
// on that. The result does not contain the nonce, so it must be kept for aesGcmOpen.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext,
                      const QByteArray &associatedData)
{
    CryptoCipherPtr ctx = cryptoGcmContext(key, nonce, true, associatedData);
    if (!ctx)
        throw CryptoError("AES-GCM needs a 16, 24 or 32-byte key and a nonce");
    // Room for text and tag: 100 bytes of plaintext give 116.
    QByteArray out(plaintext.size() + cryptoGcmTagLength, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The order is fixed: the tag exists only after the final step, and is then written straight
    // behind the ciphertext.
    if (cryptoCalls().EVP_EncryptUpdate(ctx.get(), cryptoBytes(out), &written, cryptoBytes(plaintext),
                                        static_cast<int>(plaintext.size()))
            != 1
        || cryptoCalls().EVP_EncryptFinal_ex(ctx.get(), cryptoBytes(out) + written, &finalWritten) != 1
        || cryptoCalls().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, cryptoGcmTagLength,
                                             cryptoBytes(out) + written + finalWritten)
               != 1)
        throw CryptoError("AES-GCM encryption failed");
    out.resize(written + finalWritten + cryptoGcmTagLength);
    return out;
}

// A wrong key, nonce or associated data and altered ciphertext all give nullopt, so the caller
// cannot tell which it was.
std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &nonce,
                                     const QByteArray &ciphertextWithTag, const QByteArray &associatedData)
{
    // Shorter input would make the ciphertext length negative. Exactly 16 bytes is valid and opens
    // to an empty array.
    if (ciphertextWithTag.size() < cryptoGcmTagLength)
        return std::nullopt;
    CryptoCipherPtr ctx = cryptoGcmContext(key, nonce, false, associatedData);
    if (!ctx)
        return std::nullopt;
    const qsizetype cipherLength = ciphertextWithTag.size() - cryptoGcmTagLength;
    // A separate copy, since the control call takes a non-const pointer.
    QByteArray tag = ciphertextWithTag.right(cryptoGcmTagLength);
    QByteArray out(cipherLength, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The update writes plaintext before anything is verified; only the final step compares the
    // tag, which must be set by then. On a mismatch the decrypted bytes are dropped, not returned.
    if (cryptoCalls().EVP_DecryptUpdate(ctx.get(), cryptoBytes(out), &written, cryptoBytes(ciphertextWithTag),
                                        static_cast<int>(cipherLength))
            != 1
        || cryptoCalls().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, cryptoGcmTagLength, cryptoBytes(tag)) != 1
        || cryptoCalls().EVP_DecryptFinal_ex(ctx.get(), cryptoBytes(out) + written, &finalWritten) != 1)
        return std::nullopt;
    out.resize(written + finalWritten);
    return out;
}

} // namespace crypto
