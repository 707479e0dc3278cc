#include "Utility/DataProtection.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

DATA_BLOB BlobOf(std::string& bytes)
{
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

std::string Protect(const std::string& secret, const char16_t* description = nullptr, std::string entropy = {})
{
    std::string in = secret;
    DATA_BLOB input = BlobOf(in), extra = BlobOf(entropy), output{};
    if (!GetProtectDataFunction()(&input, description, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0, &output))
        return "<failed>";
    std::string blob(reinterpret_cast<char*>(output.pbData), output.cbData);
    FreeDataBlob(output);
    return blob;
}

bool Unprotect(std::string blob, std::string& secret, std::u16string* description = nullptr, std::string entropy = {})
{
    DATA_BLOB input = BlobOf(blob), extra = BlobOf(entropy), output{};
    char16_t* text = nullptr;
    if (!GetUnprotectDataFunction()(&input, description ? &text : nullptr, entropy.empty() ? nullptr : &extra,
                                    nullptr, nullptr, 0, &output))
        return false;
    secret.assign(reinterpret_cast<char*>(output.pbData), output.cbData);
    FreeDataBlob(output);
    if (description && text) {
        *description = text;
        std::free(text);
    }
    return true;
}

struct DataProtectionTest : ::testing::Test {
    TestFolder folder;
    void SetUp() override { SetDataProtectionKeyFile(folder.Host("DataProtection.key")); }
    void TearDown() override { SetDataProtectionKeyFile({}); }
};

} // namespace

TEST_F(DataProtectionTest, RoundTripsUnderAPrivateKeyFile)
{
    ASSERT_TRUE(LoadDataProtection());
    const std::string blob = Protect("s3cret password", u"FTP password");
    ASSERT_NE(blob, "<failed>");
    EXPECT_EQ(blob.find("s3cret"), std::string::npos);
    EXPECT_NE(Protect("s3cret password", u"FTP password"), blob);  // a fresh nonce each time

    std::string secret;
    std::u16string description;
    ASSERT_TRUE(Unprotect(blob, secret, &description));
    EXPECT_EQ(secret, "s3cret password");
    EXPECT_EQ(description, u"FTP password");
    ASSERT_TRUE(Unprotect(Protect(""), secret));
    EXPECT_EQ(secret, "");

    struct stat info {};
    ASSERT_EQ(stat(folder.Host("DataProtection.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(DataProtectionTest, RefusesTamperedForeignAndMismatchedBlobs)
{
    const std::string blob = Protect("token", u"desc", "entropy");
    std::string secret;
    ASSERT_TRUE(Unprotect(blob, secret, nullptr, "entropy"));

    for (size_t i = 0; i < blob.size(); ++i) {
        std::string changed = blob;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(Unprotect(changed, secret, nullptr, "entropy")) << "byte " << i;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
    EXPECT_FALSE(Unprotect(blob.substr(0, blob.size() - 1), secret, nullptr, "entropy"));
    EXPECT_FALSE(Unprotect("", secret));
    EXPECT_FALSE(Unprotect(blob, secret, nullptr, "other entropy"));
    EXPECT_FALSE(Unprotect(blob, secret));

    // Another user's (or machine's) key opens nothing.
    TestFolder other;
    SetDataProtectionKeyFile(other.Host("DataProtection.key"));
    EXPECT_FALSE(Unprotect(blob, secret, nullptr, "entropy"));
    SetDataProtectionKeyFile(folder.Host("DataProtection.key"));
    EXPECT_TRUE(Unprotect(blob, secret, nullptr, "entropy"));
}

TEST_F(DataProtectionTest, KeyFileOthersCanReadIsNotUsed)
{
    Protect("x");
    chmod(folder.Host("DataProtection.key").c_str(), 0644);
    SetDataProtectionKeyFile(folder.Host("DataProtection.key"));
    EXPECT_EQ(Protect("x"), "<failed>");
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // A configuration folder that does not exist yet is made for the key.
    SetDataProtectionKeyFile(folder.Host("new/config/DataProtection.key"));
    std::string secret;
    EXPECT_TRUE(Unprotect(Protect("x"), secret));
    EXPECT_EQ(secret, "x");
}
