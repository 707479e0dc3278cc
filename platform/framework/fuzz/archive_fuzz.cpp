// Reads arbitrary bytes as an archive: strings, counts, collections and objects. Damaged data
// must end in a framework exception, never in a crash or an unbounded allocation.
#include "framework/CArchive.h"
#include "framework/Collections.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzItem : public CObject {
    DECLARE_SERIAL(FuzzItem)
public:
    ~FuzzItem() override { delete child; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) return;
        ar >> name;
        CObject* read = ar.ReadObject(RUNTIME_CLASS(FuzzItem));
        // A reference back to an object read earlier is not ours to own.
        if (read && read != this && !owned) {
            child = static_cast<FuzzItem*>(read);
            child->owned = true;
        }
    }
    CString name;
    FuzzItem* child = nullptr;
    bool owned = false;
};
IMPLEMENT_SERIAL(FuzzItem, CObject, 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    CMemFile file;
    file.Write(data + 1, static_cast<UINT>(size - 1));
    file.SeekToBegin();
    try {
        CArchive ar(&file, CArchive::load, 128);
        switch (data[0] % 5) {
        case 0: { CString s; ar >> s; break; }
        case 1: { CStringA s; ar >> s; break; }
        case 2: { CStringArray a; a.Serialize(ar); break; }
        case 3: { CMapStringToString m; m.Serialize(ar); break; }
        default: {
            CObject* o = ar.ReadObject(nullptr);
            if (o && !static_cast<FuzzItem*>(o)->owned) delete o;
            break;
        }
        }
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
