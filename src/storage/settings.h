#pragma once
// Built-in constants of the client and the service, kept together so they are changed in one place.
// The service includes this header too: both ends must agree on every value here.

#include <QtGlobal>

namespace settings {

// Six ASCII characters whose MD5 text keys login.keys and the ad report check. Changing it makes every
// remembered login unreadable (they are deleted and typed again) and must be matched by the service.
inline constexpr char kCredentialsKeyConstant[] = "qm7Ktx";
// Key size handed to TAes for login.keys.
inline constexpr int kCredentialsKeySize = 128;

// Datagram ports: the client's own service socket and the service's ports.
inline constexpr quint16 kClientServicePort = 10047;
inline constexpr quint16 kServicePort = 10088;
inline constexpr quint16 kUploadPort = 10089;
inline constexpr quint16 kCirclePort = 10090;
// The updater's own local port; the client's upload socket must never take it.
inline constexpr quint16 kUpdaterPort = 10048;

// Replies larger than this are not read by the client.
inline constexpr int kReplyBufferSize = 1024;
// Requests are built in a buffer of this size; larger ones still go out whole (see channel.cpp).
inline constexpr int kRequestBufferSize = 1025;
// The largest frame the 16-bit length field and one UDP datagram can carry.
inline constexpr int kMaxFrameSize = 65507;

// HTTP client identity and accepted types for configuration and data downloads.
inline constexpr char kHttpUserAgent[] = "Mozilla/4.0 (compatible; ICS)";
inline constexpr char kHttpAccept[] = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
inline constexpr int kHttpMaxRedirects = 5;

// Key of the sealed codes in the links of the pages the editors write (gallery and image pages): the
// page and its click handler must use the same one. Characters of the cipher alphabet.
inline constexpr char kLinkKey[] = "7QW3XE5T";

// The service's HTTP port when its settings name none. Not 10080: the embedded browser refuses that
// port, and the seller circle's pictures come from here.
inline constexpr quint16 kServiceHttpPort = 10087;

} // namespace settings
