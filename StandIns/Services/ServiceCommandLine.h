#pragma once

// Words of the services' command line that the launcher (which may move secrets off the
// command line) and the services (which parse it) must agree on.
namespace TrelService {

// Options whose next word is always their value, even when that word starts with '-'.
inline constexpr const char* kOptionsWithValue[] = {
    "-timeout", "-database", "-logdir", "-languages", "-user",   "-pass",
    "-key",     "-project",  "-script", "-record",    "-replay",
};

// Options whose values are secrets: recorded only as digests, and moved to standard input when
// the host asks for it.
inline constexpr const char* kSecretOptions[] = {"-pass", "-key"};

// The first word of a command line whose secrets follow on standard input. The input then holds
// one line per secret, "<option> <base64 of the value's UTF-8>", in command-line order, and ends
// with the line kSecretsEnd; the service reads it before it announces "ready".
inline constexpr const char kSecretsFromInput[] = "-secretsfrominput";
inline constexpr const char kSecretsEnd[] = "end";

} // namespace TrelService
