// The AES block cipher (FIPS-197, 128-, 192- and 256-bit keys) with ECB and CBC encryption and
// PKCS #7 padding, as the site-file writer of the publishing client uses it.
#pragma once

#include <cstdint>

class RijndaelCipher {
public:
    enum Mode { ModeECB = 0, ModeCBC = 1, ModeCFB1 = 2 };
    enum Direction { Encrypt = 0, Decrypt = 1 };
    enum KeyLength { Key16Bytes = 0, Key24Bytes = 1, Key32Bytes = 2 };

    RijndaelCipher();
    ~RijndaelCipher();

    // 0; -1 unsupported mode, -2 unsupported direction, -3 unsupported key length, -4 null
    // key. A null initialisation vector means sixteen zero bytes.
    int Init(int mode, int direction, const uint8_t* key, int keyLength, const uint8_t* iv = nullptr);

    // Encrypts 'length' bytes plus PKCS #7 padding into 'output', which must hold
    // 16 * (length / 16 + 1) bytes. The output length; 0 for no input; -5 when not
    // initialised for encryption; -1 for a mode other than ECB and CBC.
    int PadEncrypt(const uint8_t* input, int length, uint8_t* output);

    int Rounds() const { return m_rounds; }

private:
    bool EncryptBlock(const uint8_t* in, uint8_t* out);

    int m_state = 1;
    int m_mode = 0;
    int m_direction = 0;
    uint8_t m_iv[16] = {};
    int m_rounds = 0;
    uint8_t m_key[32] = {};
    int m_keyBytes = 0;
    void* m_context = nullptr;
};
