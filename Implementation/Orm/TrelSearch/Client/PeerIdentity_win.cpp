#include "Implementation/Orm/TrelSearch/Client/PeerIdentity.h"

#include "Implementation/Orm/TrelSearch/Client/OwnedHandle_win.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace TrelImpl {

namespace {

// The TOKEN_USER of a process's primary token; empty when the token cannot be read (a process
// of another user usually refuses TOKEN_QUERY).
std::vector<BYTE> TokenUserOf(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) {
        return {};
    }
    const OwnedHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < sizeof(TOKEN_USER)) {
        return {};
    }
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    return buffer;
}

PSID SidOf(std::vector<BYTE>& tokenUser) {
    return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) {
        return "an unreadable SID";
    }
    std::string result = std::string("SID ") + text;
    LocalFree(text);
    return result;
}

} // namespace

PeerIdentity PeerIdentityOf(std::intptr_t descriptor) {
    PeerIdentity identity;
    identity.user = "an unknown user";
    // The pipe's server end belongs to whoever created that instance of the name, which in a
    // shared namespace need not be the service we started.
    const HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
    ULONG serverPid = 0;
    if (descriptor == -1 || !GetNamedPipeServerProcessId(pipe, &serverPid)) {
        return identity;
    }
    identity.user = "the user of process " + std::to_string(serverPid);
    const OwnedHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid));
    if (!server.get()) {
        return identity;
    }
    std::vector<BYTE> peerUser = TokenUserOf(server.get());
    std::vector<BYTE> ownUser = TokenUserOf(GetCurrentProcess());
    if (peerUser.empty() || ownUser.empty()) {
        return identity;
    }
    identity.user = SidText(SidOf(peerUser));
    identity.userKnown = true;
    identity.sameUser = EqualSid(SidOf(peerUser), SidOf(ownUser)) != FALSE;
    return identity;
}

} // namespace TrelImpl
