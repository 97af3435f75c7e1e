// The services' pipes are their user's alone. A named pipe has no file mode: who may open it
// is its security descriptor, so the test reads the descriptor of the pipe the service serves
// and requires a DACL whose every grant names the user the test runs as.

#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

using Security = ClientServiceFixture;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The SID of the user this process runs as, in a buffer of its own.
std::vector<char> ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const char* first = static_cast<const char*>(sid);
    return std::vector<char>(first, first + GetLengthSid(sid));
}

TEST_F(Security, TheServicesPipeIsItsUsersAlone) {
    Client& c = StartClient(kIndexerBin);
    const std::wstring pipe =
        L"\\\\.\\pipe\\" + TrelImpl::IndexerServerName(kIndexerBin).toStdWString();
    // Opening the pipe takes one of the service's free instances; it is closed at once.
    const UniqueHandle handle(
        CreateFileW(pipe.c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE) << "error " << GetLastError();

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(handle.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::unique_ptr<void, LocalFreer> ownedDescriptor(descriptor);
    ASSERT_NE(dacl, nullptr) << "a pipe without a DACL is open to everyone";

    std::vector<char> user = ProcessUserSid();
    ASSERT_FALSE(user.empty());
    int grants = 0;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(dacl, index, &entry));
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_TRUE(EqualSid(&allowed->SidStart, user.data())) << "access granted to another SID";
        ++grants;
    }
    EXPECT_GE(grants, 1) << "the user itself may use the pipe";
    Stop(c);
}

} // namespace
