// The extension manager's default locale, recorded at exit in its "QuilloConfig.xml" of the
// shared configuration folder.
#pragma once

// Writes "<Data key="DefaultLocale">locale</Data>" into the file (replacing an earlier
// value); nothing happens when the file does not exist, and file errors are ignored.
void SetExtensionManagerDefaultLocale(const char16_t* locale);
