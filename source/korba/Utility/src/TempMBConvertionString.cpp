#include "Utility/TempMBConvertionString.h"

#include "Utility/IntlUtil.h"
#include "Utility/TextConversion.h"

#include "Fundament/Transcoder.h"

#include <cstdlib>
#include <new>

namespace {

char g_sharedBuffer[TempMBConvertionString::kSharedBufferSize];
bool g_sharedInUse = false;

int UnitCount(const char16_t* text, int count)
{
    if (!text)
        return 0;
    if (count < 0)
        return static_cast<int>(std::char_traits<char16_t>::length(text));
    return count;
}

} // namespace

TempMBConvertionString::TempMBConvertionString(int codePage, const char16_t* text, int unitCount)
{
    Convert(codePage, text, unitCount);
}

TempMBConvertionString::~TempMBConvertionString()
{
    ReleaseStorage();
}

void TempMBConvertionString::ReleaseStorage()
{
    if (m_shared)
        g_sharedInUse = false;
    else
        std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_shared = false;
}

void TempMBConvertionString::MakeRoom(int needed)
{
    if (needed < m_capacity)
        return;
    ReleaseStorage();
    if (!g_sharedInUse && needed < kSharedBufferSize) {
        g_sharedInUse = true;
        m_shared = true;
        m_buffer = g_sharedBuffer;
        m_capacity = kSharedBufferSize;
        return;
    }
    m_buffer = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
    if (!m_buffer)
        throw std::bad_alloc();
    m_capacity = needed + 1;
}

int TempMBConvertionString::Convert(int codePage, const char16_t* text, int unitCount)
{
    unitCount = UnitCount(text, unitCount);
    MakeRoom(GetMultiByteBufferSize(codePage, unitCount));
    m_length = WideToMultiByte(codePage, text, unitCount, m_buffer, m_capacity);
    return m_length;
}

MBAPIString::MBAPIString(const char16_t* text, int unitCount)
{
    Convert(GetUICharset(), text, UnitCount(text, unitCount));
}

const char* MBAPIString::Set(const char16_t* text, int unitCount)
{
    Convert(GetUICharset(), text, UnitCount(text, unitCount));
    return GetBuffer();
}

std::string CStringToUTF8(const CString& text)
{
    return VX::Transcoder::asUTF8(text.GetStdString());
}
