#include "frontend/zb_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "libs/rtl/fileopen.h"

namespace {

constexpr const char* kSocketName = "fernholt-zuroza.sock";
// The hand-over is the file name's length in decimal and a line end, then
// the name's bytes as the file system holds them (any byte, a line end
// included, no encoding); empty for none. A longer name, or a length line
// that does not end, is dropped.
constexpr qint64 kMaxName = 64 * 1024;
constexpr qint64 kMaxLengthLine = 16;

// The length line of a name; -1 when it is no length within the limit.
qint64 length_of(QByteArray line) {
  if (line.endsWith('\n')) line.chop(1);
  if (line.isEmpty() || line.size() > 6) return -1;
  for (const char c : line)
    if (c < '0' || c > '9') return -1;
  const qint64 n = line.toLongLong();
  return n <= kMaxName ? n : -1;
}

bool peer_uid_default(intptr_t fd, uid_t* uid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  *uid = cred.uid;
  return true;
}

zb_peer_uid_fn peer_uid = peer_uid_default;

bool peer_is_ours(intptr_t fd) {
  uid_t uid = 0;
  return peer_uid(fd, &uid) && uid == ::getuid();
}

void say(const QString& text) {
  std::fprintf(stderr, "zuroza: %s\n", text.toLocal8Bit().constData());
}

// What lies at the socket's path.
enum class at_path { nothing, our_socket, our_other_file, foreign, unknown };

at_path look(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
    return errno == ENOENT ? at_path::nothing : at_path::unknown;
  if (st.st_uid != ::getuid()) return at_path::foreign;
  return S_ISSOCK(st.st_mode) ? at_path::our_socket : at_path::our_other_file;
}

enum class send_result {
  handed_over,  // the running instance confirmed
  nobody,       // nobody listens: a stale socket
  not_ours,     // the other end runs as another user
  no_answer,    // connected, but no confirmation
};

send_result send_file(const QString& path, const std::string& file, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeout_ms)) {
    const auto e = socket.error();
    return e == QLocalSocket::ConnectionRefusedError || e == QLocalSocket::ServerNotFoundError
               ? send_result::nobody
               : send_result::no_answer;
  }
  // Nothing goes to a program of another user.
  if (!peer_is_ours(socket.socketDescriptor())) {
    socket.abort();
    return send_result::not_ours;
  }
  // The name's length, then its bytes.
  if (static_cast<qint64>(file.size()) > kMaxName) {
    socket.abort();
    return send_result::no_answer;
  }
  socket.write(QByteArray::number(static_cast<qint64>(file.size())) + '\n');
  socket.write(QByteArray(file.data(), static_cast<qsizetype>(file.size())));
  if (!socket.waitForBytesWritten(timeout_ms)) return send_result::no_answer;
  // The first instance confirms once it has read the line.
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(timeout_ms)) return send_result::no_answer;
  return socket.readLine() == "OK\n" ? send_result::handed_over : send_result::no_answer;
}

}  // namespace

zb_peer_uid_fn zb_instance_peer_uid_set(zb_peer_uid_fn fn) {
  const zb_peer_uid_fn old = peer_uid;
  peer_uid = fn ? fn : peer_uid_default;
  return old;
}

QString zb_instance_folder(const char* xdg_runtime_dir, uid_t uid, QString* why) {
  QString reasons;
  std::string reason;
  if (xdg_runtime_dir && xdg_runtime_dir[0] == '/') {
    if (dir_check_private(xdg_runtime_dir, &reason)) return QString::fromLocal8Bit(xdg_runtime_dir);
    reasons = QString("XDG_RUNTIME_DIR %1 %2; ")
                  .arg(QString::fromLocal8Bit(xdg_runtime_dir), QString::fromStdString(reason));
  }
  // A folder of the user's own in the temporary folder: made private, and
  // refused when someone else made it (or put a link there) first.
  const QString folder = QDir::tempPath() + QString("/fernholt-zuroza-%1").arg(uid);
  const QByteArray f = QFile::encodeName(folder);
  if (::mkdir(f.constData(), 0700) != 0 && errno != EEXIST) reason = "cannot be made";
  if (dir_check_private(f.constData(), &reason)) return folder;
  if (why) *why = reasons + QString("%1 %2").arg(folder, QString::fromStdString(reason));
  return QString();
}

QString zb_instance_server_name() {
  QString why;
  const QString folder = zb_instance_folder(std::getenv("XDG_RUNTIME_DIR"), ::getuid(), &why);
  if (folder.isEmpty()) {
    say(QString("no private folder for the single-instance socket (%1): this start runs on its own")
            .arg(why));
    return QString();
  }
  const char* n = std::getenv("ZUROZA_INSTANCE_NAME");
  return folder + "/" + (n && *n ? QString::fromLocal8Bit(n) : QString(kSocketName));
}

CInstanceGuard::CInstanceGuard(QString path, QObject* parent)
    : QObject(parent), name_(std::move(path)) {}

CInstanceGuard::~CInstanceGuard() {
  if (server_) server_->close();
}

bool CInstanceGuard::Listening() const { return server_ && server_->isListening(); }

bool CInstanceGuard::Send(const QString& path, const std::string& file, int timeout_ms) {
  if (look(path) != at_path::our_socket) return false;
  return send_file(path, file, timeout_ms) == send_result::handed_over;
}

bool CInstanceGuard::Claim(const std::string& file, int timeout_ms) {
  if (name_.isEmpty()) return true;
  const QString off = QString(": one instance per user is off for this start");
  switch (look(name_)) {
    case at_path::foreign:
      say(QString("%1 belongs to another user%2").arg(name_, off));
      return true;
    case at_path::unknown:
      say(QString("%1 cannot be examined%2").arg(name_, off));
      return true;
    case at_path::our_other_file:
      // Not a socket, in the user's own folder: in the way of the guard.
      if (!QFile::remove(name_)) {
        say(QString("%1 is no socket and cannot be removed%2").arg(name_, off));
        return true;
      }
      say(QString("%1 was no socket: removed").arg(name_));
      break;
    case at_path::our_socket:
      // A running instance answers; listening first would replace its socket.
      switch (send_file(name_, file, timeout_ms)) {
        case send_result::handed_over:
          return false;
        case send_result::not_ours:
          say(QString("the program listening on %1 runs as another user%2").arg(name_, off));
          return true;
        case send_result::no_answer:
          say(QString("the running instance on %1 did not answer%2").arg(name_, off));
          return true;
        case send_result::nobody:
          // A stale socket left by a crash.
          QFile::remove(name_);
          break;
      }
      break;
    case at_path::nothing:
      break;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &CInstanceGuard::OnConnection);
  if (!server_->listen(name_))
    say(QString("cannot listen on %1 (%2)%3").arg(name_, server_->errorString(), off));
  return true;
}

void CInstanceGuard::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Connections of other users are dropped unread.
    if (!peer_is_ours(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    QPointer<QLocalSocket> s = socket;
    // The length of the name once its line has come (-1 before); -2 once
    // the name has been taken (anything more is not read).
    auto length = std::make_shared<qint64>(-1);
    auto read_name = [this, s, length] {
      if (!s || *length == -2) return;
      if (*length < 0) {
        if (!s->canReadLine()) {
          if (s->bytesAvailable() > kMaxLengthLine) s->abort();
          return;
        }
        *length = length_of(s->readLine(kMaxLengthLine + 1));
        if (*length < 0) {
          s->abort();
          return;
        }
      }
      if (s->bytesAvailable() < *length) return;
      const QByteArray name = s->read(*length);
      *length = -2;
      // The confirmation goes out before the connection closes; the socket
      // is deleted once it has (disconnected).
      s->write("OK\n");
      s->flush();
      s->disconnectFromServer();
      emit activationRequested(name);
    };
    connect(socket, &QLocalSocket::readyRead, this, read_name);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    read_name();
  }
}
