// One running program per user: the first start listens on a local socket;
// a later start connects, hands over its design file (an absolute path, or
// nothing) and ends once the first one confirmed it. The path goes over as
// the bytes the file system names it by, after its length: a name that is
// no UTF-8 or holds a line end arrives as it was. A socket left behind by
// a crashed program is noticed (nobody answers) and taken over.
//
// The socket lives in a folder only the user can enter: $XDG_RUNTIME_DIR
// when it is set and private, else /tmp/fernholt-zuroza-<uid> (made with mode
// 0700; used only when it is the user's own, no symbolic link, and closed to
// everyone else). Its name there is "fernholt-zuroza.sock", or the value of
// the environment variable ZUROZA_INSTANCE_NAME when set (tests, so that
// parallel runs do not meet).
//
// Nothing is handed to a socket that is not the user's: the file at the path
// must be a socket owned by the user, and the program at the other end must
// run as the user (SO_PEERCRED, through a replaceable function for tests);
// the listening side drops connections of other users unread. When the guard
// cannot be had safely, the program runs on its own and says why on the
// error stream.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

class QLocalServer;

// The socket's full path; empty (the reason written to the error stream)
// when no private folder can be had.
QString zb_instance_server_name();
// The folder of the socket from the environment as given (tests); empty with
// the reason in *why when neither is private.
QString zb_instance_folder(const char* xdg_runtime_dir, uid_t uid, QString* why = nullptr);

// The user id of the process at the other end of a connected local socket;
// false when it cannot be learned. The default asks the kernel (SO_PEERCRED).
using zb_peer_uid_fn = bool (*)(intptr_t socket_fd, uid_t* uid);
// Replaces it (null: the default); returns the previous one.
zb_peer_uid_fn zb_instance_peer_uid_set(zb_peer_uid_fn fn);

class CInstanceGuard : public QObject {
  Q_OBJECT

 public:
  // `path` is the socket's full path (zb_instance_server_name()).
  explicit CInstanceGuard(QString path, QObject* parent = nullptr);
  ~CInstanceGuard() override;

  // Becomes the first instance (true), or hands `file` to the running one
  // and returns false. When neither works (no socket can be made, or the one
  // there is not the user's), true: the program runs on its own.
  bool Claim(const std::string& file, int timeout_ms = 2000);
  bool Listening() const;

  // Sends a file (or an empty text: only activate) to a running instance of
  // the same user; false when none confirms it.
  static bool Send(const QString& path, const std::string& file, int timeout_ms = 2000);

 signals:
  // A later start asked to be shown; file (the path's bytes) is empty when
  // it named none.
  void activationRequested(const QByteArray& file);

 private:
  void OnConnection();
  QString name_;
  QLocalServer* server_ = nullptr;
};
