// The settings file: whatever was read is written so that it reads back identical.
#include "FuzzCheck.h"
#include "IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zetan::IniFile ini;
    ini.fromText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString written = ini.toText();
    zetan::IniFile again;
    again.fromText(written);
    FUZZ_CHECK(again.toText() == written);
    return 0;
}
