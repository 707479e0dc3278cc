#include "Utility/KorbaValidator.h"

#include <mutex>

namespace {
std::mutex g_partsLock;
ValidatorParts& Parts()
{
    static ValidatorParts parts;
    return parts;
}
} // namespace

void SetValidatorParts(const ValidatorParts& parts)
{
    std::lock_guard<std::mutex> guard(g_partsLock);
    Parts() = parts;
}

KorbaValidator::KorbaValidator()
{
    ValidatorParts parts;
    {
        std::lock_guard<std::mutex> guard(g_partsLock);
        parts = Parts();
    }
    m_engine = parts.makeEngine ? parts.makeEngine() : new CoValidator;
    if (m_engine) {
        m_count2 = 0;
        // The new shared owner also gives the client its weak reference to itself.
        m_client = std::shared_ptr<ValidatorHTTPClient>(parts.makeClient ? parts.makeClient()
                                                                         : new ValidatorHTTPClient);
        m_flag3 = 0;
        m_document = nullptr;
    }
}

KorbaValidator::~KorbaValidator()
{
    delete m_engine;
    m_engine = nullptr;
    if (m_client)
        m_client->Release();
    m_client.reset();
}
