#include "frontend/zb_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <cstdlib>

QString zb_instance_server_name() {
  if (const char* n = std::getenv("ZUROZA_INSTANCE_NAME"); n && *n)
    return QString::fromLocal8Bit(n);
  return QString("fernholt-zuroza-%1").arg(::getuid());
}

CInstanceGuard::CInstanceGuard(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

CInstanceGuard::~CInstanceGuard() {
  if (server_) server_->close();
}

bool CInstanceGuard::Listening() const { return server_ && server_->isListening(); }

bool CInstanceGuard::Send(const QString& name, const QString& file, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeout_ms)) return false;
  // One line: the file (UTF-8), empty for none.
  socket.write(file.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  // The first instance closes the connection once it has read the line.
  socket.waitForDisconnected(timeout_ms);
  return true;
}

bool CInstanceGuard::Claim(const QString& file, int timeout_ms) {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &CInstanceGuard::OnConnection);
  // A running instance answers; listening first would replace its socket.
  if (Send(name_, file, timeout_ms)) return false;
  // Nobody answers: no socket, or a stale one left by a crash.
  if (server_->listen(name_)) return true;
  QLocalServer::removeServer(name_);
  server_->listen(name_);
  return true;
}

void CInstanceGuard::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QPointer<QLocalSocket> s = socket;
    auto read_line = [this, s] {
      if (!s || !s->canReadLine()) return;
      QByteArray line = s->readLine();
      if (line.endsWith('\n')) line.chop(1);
      s->disconnectFromServer();
      s->deleteLater();
      emit activationRequested(QString::fromUtf8(line));
    };
    connect(socket, &QLocalSocket::readyRead, this, read_line);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    read_line();
  }
}
