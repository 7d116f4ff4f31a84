// One running program per user: the first start listens on a local socket;
// a later start connects, hands over its design file (an absolute path, or
// nothing) and ends. A socket left behind by a crashed program is noticed
// (nobody answers) and taken over.
//
// The server name is "fernholt-zuroza-<user>", or the value of the
// environment variable ZUROZA_INSTANCE_NAME when set (tests, so that parallel
// runs do not meet).
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

QString zb_instance_server_name();

class CInstanceGuard : public QObject {
  Q_OBJECT

 public:
  explicit CInstanceGuard(QString name, QObject* parent = nullptr);
  ~CInstanceGuard() override;

  // Becomes the first instance (true), or hands `file` to the running one
  // and returns false. When neither works (no socket can be made), true:
  // the program runs on its own.
  bool Claim(const QString& file, int timeout_ms = 2000);
  bool Listening() const;

  // Sends a file (or an empty text: only activate) to a running instance;
  // false when none answers.
  static bool Send(const QString& name, const QString& file, int timeout_ms = 2000);

 signals:
  // A later start asked to be shown; file is empty when it named none.
  void activationRequested(const QString& file);

 private:
  void OnConnection();
  QString name_;
  QLocalServer* server_ = nullptr;
};
