// The sample suite payload: a small but complete installed tree of the suite (configuration,
// aliases, reference databases and user files in both languages, documents, a variant-1-only file
// and a pair of variant alternatives) with its tlxpack description, generated from nothing but this
// code, so the same call always gives the same bytes.
#pragma once
#include <string>

namespace tlx::mksample {

// Writes the payload into `folder` (emptied first). `tlx_exe`: the stand-in suite program to ship as
// Exe\tlx.exe; when empty or missing, a placeholder text file takes its place. Returns false when
// the stand-in was missing. Raises the file layer's ZError or std::runtime_error on failures.
bool WriteSamplePayload(const std::string& folder, const std::string& tlx_exe);

// The sample's shipped configuration Cfg.tlx (1407 bytes: the record and texts the settings step
// keeps whole), written to `path`.
void WriteConfiguration(const std::string& path);

// A user reference-data file of the language (the sample's userukr.nsi or userrus.nsi: a compound
// file of 256 logical files), written to `path`.
void WriteUserFile(const std::string& path, bool russian);

}  // namespace tlx::mksample
