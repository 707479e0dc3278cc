// Shared between the international layer and the text-file routines.
#pragma once

class TextConversionService;

// The process-wide conversion service used for statistical detection; created on demand
// when the application allows it (and createWhenMissing is set). Null when unavailable.
TextConversionService* GetIntlConversionService(bool createWhenMissing);
