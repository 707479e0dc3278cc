// Per-user data protection for the secrets the program stores (site passwords and tokens).
//
// A blob made here can be read back only by the same user on the same machine: the content
// is sealed with AES-256-GCM under a 256-bit key kept in a file that only the user may read
// ("DataProtection.key" in the user configuration folder). A blob that was altered, made
// under another key, or made with other optional entropy is refused.
//
// The entry points keep the shape of the platform calls the callers were written against, and
// the loader always succeeds: the protection lives in this program, not in a library that may
// be missing.
#pragma once

#include "base/LastError.h"
#include "base/WinTypes.h"

#include <string>

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};

// Output blobs are allocated here; give them back with FreeDataBlob.
void FreeDataBlob(DATA_BLOB& blob);

// 'description' is sealed with the data and handed back (allocated, free with FreeDataBlob's
// rule: std::free) when 'description' of the unprotect call is not null. 'reserved',
// 'promptStruct' and 'flags' are accepted and ignored: no prompt is ever shown.
using ProtectDataFunction = BOOL (*)(const DATA_BLOB* dataIn, const char16_t* description,
                                     const DATA_BLOB* optionalEntropy, void* reserved,
                                     void* promptStruct, DWORD flags, DATA_BLOB* dataOut);
using UnprotectDataFunction = BOOL (*)(const DATA_BLOB* dataIn, char16_t** description,
                                       const DATA_BLOB* optionalEntropy, void* reserved,
                                       void* promptStruct, DWORD flags, DATA_BLOB* dataOut);

BOOL ProtectData(const DATA_BLOB* dataIn, const char16_t* description, const DATA_BLOB* optionalEntropy,
                 void* reserved, void* promptStruct, DWORD flags, DATA_BLOB* dataOut);
// FALSE with ERROR_INVALID_DATA for a blob that does not open under this user's key.
BOOL UnprotectData(const DATA_BLOB* dataIn, char16_t** description, const DATA_BLOB* optionalEntropy,
                   void* reserved, void* promptStruct, DWORD flags, DATA_BLOB* dataOut);

bool LoadDataProtection();
ProtectDataFunction GetProtectDataFunction();
UnprotectDataFunction GetUnprotectDataFunction();

// One process-wide instance; its destruction at exit ends the protection service.
class KeychainItemInterfaceScope {
public:
    KeychainItemInterfaceScope() = default;
    virtual ~KeychainItemInterfaceScope();
};

// The key file (host path). Empty: "DataProtection.key" in the user configuration folder.
// Tests point it elsewhere; the key already read is forgotten.
void SetDataProtectionKeyFile(const std::string& hostPath);
