// Test helper: every entry of a zip file read back through libzip, checked for consistency.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>

namespace corvane::test {

struct ZipEntry {
    std::string data;
    uint16_t method = 0;  // ZIP_CM_STORE, ZIP_CM_DEFLATE
};

// The entries by their stored name, or with `byFileName` by the name's last part.
inline std::map<std::string, ZipEntry> ReadZipEntries(const std::string& path,
                                                      bool byFileName = false) {
    std::map<std::string, ZipEntry> entries;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (za == nullptr) {
        ADD_FAILURE() << "not a zip file: " << path << " (" << err << ")";
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        ZipEntry entry;
        entry.method = st.comp_method;
        entry.data.resize(st.size);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(f, entry.data.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        const std::string name =
            byFileName ? std::filesystem::path(st.name).filename().string() : st.name;
        entries[name] = entry;
    }
    zip_close(za);
    return entries;
}

// The entries' contents by name.
inline std::map<std::string, std::string> ReadZip(const std::string& path,
                                                  bool byFileName = false) {
    std::map<std::string, std::string> contents;
    for (auto& [name, entry] : ReadZipEntries(path, byFileName)) {
        contents[name] = std::move(entry.data);
    }
    return contents;
}

}  // namespace corvane::test
