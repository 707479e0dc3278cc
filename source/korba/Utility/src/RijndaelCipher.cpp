#include "Utility/RijndaelCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

RijndaelCipher::RijndaelCipher() = default;

RijndaelCipher::~RijndaelCipher()
{
    if (m_context)
        EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(m_context));
    OPENSSL_cleanse(m_key, sizeof m_key);
}

int RijndaelCipher::Init(int mode, int direction, const uint8_t* key, int keyLength, const uint8_t* iv)
{
    m_state = 1;
    if (mode < 0 || mode > 2)
        return -1;
    if (direction < 0 || direction > 1)
        return -2;
    if (keyLength < 0 || keyLength > 2)
        return -3;
    if (!key)
        return -4;
    m_mode = mode;
    m_direction = direction;
    m_keyBytes = 16 + 8 * keyLength;
    m_rounds = 10 + 2 * keyLength;
    std::memcpy(m_key, key, static_cast<size_t>(m_keyBytes));
    if (iv)
        std::memcpy(m_iv, iv, sizeof m_iv);
    else
        std::memset(m_iv, 0, sizeof m_iv);

    // The block transform itself; chaining and padding are done here, block by block.
    const EVP_CIPHER* cipher = m_keyBytes == 16 ? EVP_aes_128_ecb() : m_keyBytes == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    if (!m_context)
        m_context = EVP_CIPHER_CTX_new();
    auto* context = static_cast<EVP_CIPHER_CTX*>(m_context);
    if (!context || EVP_CipherInit_ex(context, cipher, nullptr, m_key, nullptr, direction == Encrypt ? 1 : 0) != 1)
        return -3;
    EVP_CIPHER_CTX_set_padding(context, 0);
    m_state = 0;
    return 0;
}

bool RijndaelCipher::EncryptBlock(const uint8_t* in, uint8_t* out)
{
    int length = 0;
    return EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(m_context), out, &length, in, 16) == 1 && length == 16;
}

int RijndaelCipher::PadEncrypt(const uint8_t* input, int length, uint8_t* output)
{
    if (m_state != 0 || m_direction != Encrypt)
        return -5;
    if (!input || length <= 0)
        return 0;
    if (m_mode != ModeECB && m_mode != ModeCBC)
        return -1;
    const int blocks = length / 16;
    uint8_t chain[16];
    std::memcpy(chain, m_iv, sizeof chain);
    uint8_t block[16];
    for (int i = 0; i <= blocks; ++i) {
        if (i < blocks) {
            std::memcpy(block, input + 16 * i, 16);
        } else {
            const int rest = length - 16 * blocks;
            const auto pad = static_cast<uint8_t>(16 - rest);
            std::memcpy(block, input + 16 * blocks, static_cast<size_t>(rest));
            std::memset(block + rest, pad, static_cast<size_t>(pad));
        }
        if (m_mode == ModeCBC) {
            for (int b = 0; b < 16; ++b)
                block[b] ^= chain[b];
        }
        if (!EncryptBlock(block, output + 16 * i))
            return -5;
        std::memcpy(chain, output + 16 * i, 16);
    }
    OPENSSL_cleanse(block, sizeof block);
    return 16 * (blocks + 1);
}
