/* The version resource's values, shared by the programs' resource scripts (setup.exe, which the
   installation copies as Uninstall.exe, and the suite's stand-in tlx.exe) and by the test that reads
   them back. UTF-8: the scripts say #pragma code_page(65001). Keep in step with the suite identity
   (package/undo/suite_identity.h: kSuiteVersion, kPublisher), which the test holds them against. */
#ifndef TLX_RESOURCES_VERSION_INFO_H
#define TLX_RESOURCES_VERSION_INFO_H

#define TLX_VERSION_NUMBERS 3, 2, 0, 0
#define TLX_FILE_VERSION_TEXT "3.2.0.0"
#define TLX_PRODUCT_VERSION_TEXT "3.2.0"
#define TLX_PRODUCT_NAME "ТЛК 5"
#define TLX_COMPANY_NAME "Научно-производственная фирма «ТЛК-Софт»"
#define TLX_COPYRIGHT "© Научно-производственная фирма «ТЛК-Софт»"
/* Russian, Unicode: the string table's language and code page, as the Translation value says. */
#define TLX_STRING_TABLE "041904B0"
#define TLX_TRANSLATION 0x0419, 1200

#define TLX_SETUP_DESCRIPTION "Установка программного комплекса ТЛК 5 (редакция 3.2.0)"
#define TLX_SUITE_DESCRIPTION "Программный комплекс ТЛК 5 (редакция 3.2.0)"

#endif
