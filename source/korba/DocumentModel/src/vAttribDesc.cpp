#include "DocumentModel/vAttribDesc.h"

bool vAttribDesc::MatchesAnyValue(const std::u16string& value) const {
    for (const ValueValid* allowed : allowedValues)
        if (allowed->Matches(value)) return true;
    return false;
}

void vAttribDesc::GetAllowedValuesText(std::u16string& text) const {
    bool first = true;
    for (const ValueValid* allowed : allowedValues) {
        if (!first) text += u", ";
        first = false;
        text += allowed->isPattern ? allowed->note : allowed->text;
    }
}
