#include "Utility/ElementArray.h"
#include "Utility/RijndaelCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

// FIPS-197 appendix C: the first output block is the standard's ciphertext, the second the
// encrypted padding block.
TEST(RijndaelCipherTest, MatchesTheStandardsVectorsForEveryKeyLength)
{
    const struct { int kind; const char* key; const char* cipher; int rounds; } cases[] = {
        {0, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
        {1, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
        {2, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089", 14},
    };
    const std::vector<uint8_t> plain = Hex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        RijndaelCipher cipher;
        ASSERT_EQ(cipher.Init(RijndaelCipher::ModeECB, RijndaelCipher::Encrypt, Hex(c.key).data(), c.kind), 0);
        EXPECT_EQ(cipher.Rounds(), c.rounds);
        uint8_t out[32];
        ASSERT_EQ(cipher.PadEncrypt(plain.data(), 16, out), 32);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Hex(c.cipher)) << c.key;
    }
}

TEST(RijndaelCipherTest, CbcChainsAndPadsLikePkcs7)
{
    // NIST SP 800-38A F.2.1, first two blocks, followed by one padding block.
    const auto key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
    const auto plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    RijndaelCipher cipher;
    ASSERT_EQ(cipher.Init(RijndaelCipher::ModeCBC, RijndaelCipher::Encrypt, key.data(), 0, iv.data()), 0);
    uint8_t out[48];
    ASSERT_EQ(cipher.PadEncrypt(plain.data(), 32, out), 48);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 32),
              Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));

    // Lengths: whole blocks get a full padding block; the padding bytes carry their count.
    RijndaelCipher ecb;
    ecb.Init(RijndaelCipher::ModeECB, RijndaelCipher::Encrypt, key.data(), 0);
    std::vector<uint8_t> data(17, 0x41), a(32), b(32);
    EXPECT_EQ(ecb.PadEncrypt(data.data(), 17, a.data()), 32);
    EXPECT_EQ(ecb.PadEncrypt(data.data(), 0, a.data()), 0);
    EXPECT_EQ(ecb.PadEncrypt(nullptr, 5, a.data()), 0);
    std::vector<uint8_t> padded(data.begin(), data.begin() + 1);
    padded.resize(16, 15);
    ecb.PadEncrypt(data.data(), 17, a.data());
    uint8_t single[32];
    ecb.PadEncrypt(padded.data(), 16, single);  // the same block, encrypted as a whole block
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 16, a.end()), std::vector<uint8_t>(single, single + 16));
}

TEST(RijndaelCipherTest, RefusesBadSettings)
{
    const uint8_t key[32] = {};
    uint8_t out[32];
    const uint8_t in[4] = {1, 2, 3, 4};
    RijndaelCipher cipher;
    EXPECT_EQ(cipher.PadEncrypt(in, 4, out), -5);
    EXPECT_EQ(cipher.Init(3, 0, key, 0), -1);
    EXPECT_EQ(cipher.Init(0, 2, key, 0), -2);
    EXPECT_EQ(cipher.Init(0, 0, key, 3), -3);
    EXPECT_EQ(cipher.Init(0, 0, nullptr, 0), -4);
    EXPECT_EQ(cipher.PadEncrypt(in, 4, out), -5);
    ASSERT_EQ(cipher.Init(RijndaelCipher::ModeCBC, RijndaelCipher::Decrypt, key, 2), 0);
    EXPECT_EQ(cipher.PadEncrypt(in, 4, out), -5);
    ASSERT_EQ(cipher.Init(RijndaelCipher::ModeCFB1, RijndaelCipher::Encrypt, key, 2), 0);
    EXPECT_EQ(cipher.PadEncrypt(in, 4, out), -1);
}

TEST(ElementArrayTest, GrowsAndShrinksByTheRule)
{
    ElementArray array;
    array.Init(12, 0);
    EXPECT_EQ(array.Shift(), -1);
    array.Resize(10);
    EXPECT_EQ(array.Capacity(), 16);
    array.Resize(1);
    EXPECT_EQ(array.Capacity(), 3);
    EXPECT_EQ(array.Count(), 1);
    array.Resize(0);
    EXPECT_EQ(array.Capacity(), 3);  // 0 * 2 + 8 is not below 3

    ElementArray ints;
    ints.Init(8, 2);
    EXPECT_EQ(ints.Shift(), 3);
    for (int64_t i = 0; i < 1000; ++i)
        ints.Append(&i);
    EXPECT_EQ(ints.Count(), 1000);
    for (int64_t i = 0; i < 1000; ++i)
        ASSERT_EQ(*static_cast<int64_t*>(ints.At(i)), i);
    ints.Free();
    EXPECT_EQ(ints.Capacity(), 0);
}
