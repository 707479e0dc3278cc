#include "Utility/DataProtection.h"

#include "Utility/UtilityServices.h"
#include "base/PathMapping.h"
#include "Fundament/Transcoder.h"

#include <boost/filesystem.hpp>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned char kBlobVersion = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

struct KeyState {
    std::mutex lock;
    std::string keyFile;
    bool haveKey = false;
    std::array<unsigned char, kKeySize> key{};
};

KeyState& State()
{
    static KeyState* state = new KeyState;  // used from destructors at exit too
    return *state;
}

std::string DefaultKeyFile()
{
    CString config;
    if (!GetUtilityServices().GetUserConfigFolder(config) || config.IsEmpty())
        return {};
    std::u16string folder(static_cast<const char16_t*>(config));
    if (folder.back() != u'\\')
        folder += u'\\';
    std::string host;
    if (!win::WinPathToHost(folder + u"DataProtection.key", host))
        return {};
    return host;
}

bool ReadAll(int fd, unsigned char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// An existing key is used only while it is the user's own and nobody else may read it.
bool ReadKey(const std::string& path, std::array<unsigned char, kKeySize>& key)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
              (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(kKeySize) &&
              ReadAll(fd, key.data(), kKeySize);
    close(fd);
    return ok;
}

bool CreateKey(const std::string& path, std::array<unsigned char, kKeySize>& key)
{
    if (RAND_bytes(key.data(), static_cast<int>(kKeySize)) != 1)
        return false;
    // Written under a private name and linked into place, so that a reader never sees half
    // a key and two processes racing agree on the one that got there first.
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!folder.empty() && access(folder.c_str(), F_OK) != 0) {
        boost::system::error_code ec;
        boost::filesystem::create_directories(folder, ec);
        chmod(folder.c_str(), 0700);
    }
    const std::string temporary = path + ".new" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize) && fsync(fd) == 0;
    close(fd);
    const bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
    unlink(temporary.c_str());
    if (linked)
        return true;
    return ReadKey(path, key);
}

bool GetKey(std::array<unsigned char, kKeySize>& key)
{
    KeyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.haveKey) {
        const std::string path = state.keyFile.empty() ? DefaultKeyFile() : state.keyFile;
        if (path.empty())
            return false;
        if (access(path.c_str(), F_OK) == 0) {
            if (!ReadKey(path, state.key))
                return false;
        } else if (!CreateKey(path, state.key)) {
            return false;
        }
        state.haveKey = true;
    }
    key = state.key;
    return true;
}

void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint32_t GetU32(const unsigned char* in)
{
    return in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Authenticated data: the blob's header (version, description) and the caller's entropy.
bool Seal(const std::array<unsigned char, kKeySize>& key, const unsigned char* nonce,
          const std::vector<unsigned char>& header, const DATA_BLOB* entropy, const unsigned char* plain,
          size_t plainSize, unsigned char* cipher, unsigned char* tag, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int length = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nonce, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, nullptr, &length, header.data(), static_cast<int>(header.size())) == 1;
    if (ok && entropy && entropy->cbData)
        ok = EVP_CipherUpdate(ctx, nullptr, &length, entropy->pbData, static_cast<int>(entropy->cbData)) == 1;
    if (ok && plainSize)
        ok = EVP_CipherUpdate(ctx, cipher, &length, plain, static_cast<int>(plainSize)) == 1;
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (ok)
        ok = EVP_CipherFinal_ex(ctx, cipher + plainSize, &length) == 1;
    if (ok && encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

BYTE* Allocate(size_t size)
{
    return static_cast<BYTE*>(std::malloc(size ? size : 1));
}

} // namespace

void FreeDataBlob(DATA_BLOB& blob)
{
    if (blob.pbData)
        OPENSSL_cleanse(blob.pbData, blob.cbData);
    std::free(blob.pbData);
    blob.pbData = nullptr;
    blob.cbData = 0;
}

void SetDataProtectionKeyFile(const std::string& hostPath)
{
    KeyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.keyFile = hostPath;
    state.haveKey = false;
    OPENSSL_cleanse(state.key.data(), state.key.size());
}

BOOL ProtectData(const DATA_BLOB* dataIn, const char16_t* description, const DATA_BLOB* optionalEntropy,
                 void*, void*, DWORD, DATA_BLOB* dataOut)
{
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData) || dataIn->cbData > 0x7FFF0000u) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::array<unsigned char, kKeySize> key;
    if (!GetKey(key)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string text = description ? VX::Transcoder::asUTF8(description) : std::string();
    std::vector<unsigned char> header{kBlobVersion};
    PutU32(header, static_cast<uint32_t>(text.size()));
    header.insert(header.end(), text.begin(), text.end());

    const size_t size = header.size() + kNonceSize + dataIn->cbData + kTagSize;
    BYTE* out = Allocate(size);
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(out, header.data(), header.size());
    unsigned char* nonce = out + header.size();
    unsigned char* cipher = nonce + kNonceSize;
    unsigned char* tag = cipher + dataIn->cbData;
    const bool ok = RAND_bytes(nonce, static_cast<int>(kNonceSize)) == 1 &&
                    Seal(key, nonce, header, optionalEntropy, dataIn->pbData, dataIn->cbData, cipher, tag, true);
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        std::free(out);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    dataOut->pbData = out;
    dataOut->cbData = static_cast<DWORD>(size);
    return TRUE;
}

BOOL UnprotectData(const DATA_BLOB* dataIn, char16_t** description, const DATA_BLOB* optionalEntropy,
                   void*, void*, DWORD, DATA_BLOB* dataOut)
{
    if (description)
        *description = nullptr;
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const unsigned char* in = dataIn->pbData;
    const size_t size = dataIn->cbData;
    if (size < 5 + kNonceSize + kTagSize || in[0] != kBlobVersion) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const uint32_t textSize = GetU32(in + 1);
    if (textSize > size - (5 + kNonceSize + kTagSize)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const std::vector<unsigned char> header(in, in + 5 + textSize);
    const unsigned char* nonce = in + header.size();
    const unsigned char* cipher = nonce + kNonceSize;
    const size_t cipherSize = size - header.size() - kNonceSize - kTagSize;
    unsigned char tag[kTagSize];
    std::memcpy(tag, cipher + cipherSize, kTagSize);

    std::array<unsigned char, kKeySize> key;
    if (!GetKey(key)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    BYTE* out = Allocate(cipherSize + 16);
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const bool ok = Seal(key, nonce, header, optionalEntropy, cipher, cipherSize, out, tag, false);
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        OPENSSL_cleanse(out, cipherSize);
        std::free(out);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (description) {
        const std::u16string text = VX::Transcoder::asUTF16(
            std::string(reinterpret_cast<const char*>(in + 5), textSize));
        auto* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
        if (copy) {
            std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            *description = copy;
        }
    }
    dataOut->pbData = out;
    dataOut->cbData = static_cast<DWORD>(cipherSize);
    return TRUE;
}

bool LoadDataProtection()
{
    return true;
}

ProtectDataFunction GetProtectDataFunction()
{
    return LoadDataProtection() ? &ProtectData : nullptr;
}

UnprotectDataFunction GetUnprotectDataFunction()
{
    return LoadDataProtection() ? &UnprotectData : nullptr;
}

KeychainItemInterfaceScope::~KeychainItemInterfaceScope()
{
    SetDataProtectionKeyFile({});
}
