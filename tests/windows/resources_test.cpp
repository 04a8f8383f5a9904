// The exes' version resource and application manifest, read back as Explorer and the loader
// read them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/windows_support.hpp"

namespace {

// Both tests walk one table of executables and read each file's resources without running it: one
// through the version API, the other by mapping the file as data and searching its manifest text.
// The helpers hand back an empty value when a lookup fails, so a missing entry appears as a failed
// expectation that names the exe through the scoped trace.
struct Exe {
    const wchar_t* path;
    const wchar_t* fileName;
};

const Exe exes[] = {
    {L"" STEPWRIGHT_EXE, L"stepwright.exe"},
    {L"" STEPWRIGHT_REPLAY_EXE, L"stepwright-replay.exe"},
};

// One text of the version resource's US English, Unicode block; empty when it is not there.
std::wstring versionText(const std::vector<char>& info, const std::wstring& name) {
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
    void* value = nullptr;
    UINT length = 0;
    // The length counts characters with the terminator; refusing zero keeps length - 1 from
    // wrapping round to a huge count.
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);  // without its terminator
}

std::vector<char> versionInfo(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<char> info(size);
    // A failed read clears the buffer, so an empty vector is the one sign of failure for the
    // caller.
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, info.data())) info.clear();
    return info;
}

TEST(WindowsResources, EachExeNamesItsProductAndVersion) {
    for (const Exe& exe : exes) {
        SCOPED_TRACE(std::string(exe.path, exe.path + wcslen(exe.path)));
        const std::vector<char> info = versionInfo(exe.path);
        ASSERT_FALSE(info.empty()) << "no version resource, error " << GetLastError();
        EXPECT_EQ(versionText(info, L"ProductName"), L"Stepwright");
        EXPECT_EQ(versionText(info, L"FileVersion"), L"" STEPWRIGHT_VERSION_TEXT);
        EXPECT_EQ(versionText(info, L"ProductVersion"), L"" STEPWRIGHT_VERSION_TEXT);
        EXPECT_EQ(versionText(info, L"OriginalFilename"), exe.fileName);
        EXPECT_TRUE(versionText(info, L"FileDescription").starts_with(L"Stepwright"));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The pointer leads into info's buffer, so it is valid only while info lives.
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // The high word is the major number and the low word the minor: 0x0001 and 0x0000.
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    }
}

TEST(WindowsResources, EachExeAsksForNoElevationAndKnowsWindowsTen) {
    for (const Exe& exe : exes) {
        SCOPED_TRACE(std::string(exe.path, exe.path + wcslen(exe.path)));
        // Mapped this way, none of the exe's code runs and its imports are not resolved.
        const HMODULE module = LoadLibraryExW(exe.path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << "LoadLibraryExW failed, error " << GetLastError();
        // The loader reads the process's manifest from resource 1 of type RT_MANIFEST.
        const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(resource, nullptr) << "no manifest resource";
        const HGLOBAL loaded = LoadResource(module, resource);
        // The resource bytes carry no terminator and belong to the mapping, so they are copied by
        // size before FreeLibrary.
        const std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, resource));
        FreeLibrary(module);

        // The match is literal: reordered attributes or other spacing fail even where the meaning
        // is the same.
        EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos)
            << manifest;
        EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"), std::string::npos)
            << manifest;
    }
}

}  // namespace
