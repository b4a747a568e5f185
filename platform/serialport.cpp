// The serial communications control on QSerialPort.
#include "platform/serialport.h"

#include <QSerialPort>
#include <QString>
#include <exception>

#include "platform/vberr.h"

namespace corvane::platform {

namespace {

// Drives one QSerialPort behind the control's properties. Opening works out the device path,
// applies the fixed line settings and turns Qt's failures into the control's error numbers. While
// the port is open, Qt's signals pass through Raise to the owner's OnComm, so notifications depend
// on a running Qt event loop. The owner then takes the received bytes with Input.
const char* const kSource = "SerialPortControl";

// Any error without a number of its own here counts as DeviceFailed.
int32_t OpenErrorNumber(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return commerr::PortInvalid;
        case QSerialPort::PermissionError:
            return commerr::PortNotAvailable;
        case QSerialPort::OpenError:
            return commerr::PortAlreadyOpen;
        default:
            return commerr::DeviceFailed;
    }
}

std::string OpenErrorText(int32_t number, const std::string& path, const QString& detail) {
    std::string text;
    switch (number) {
        case commerr::PortInvalid:
            text = "Invalid port number";
            break;
        case commerr::PortNotAvailable:
            text = "The port is not available (no access, or in use by another program)";
            break;
        case commerr::PortAlreadyOpen:
            text = "Port already open";
            break;
        default:
            text = "The port's line settings could not be set";
            break;
    }
    return text + ": " + path + " (" + detail.toStdString() + ")";
}

}  // namespace

std::string DefaultSerialDevicePath(int16_t comPort) {
    // Device numbers start at 0, so COM port 1 is /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(comPort - 1);
}

struct SerialPortControl::Impl {
    SerialPortControl& owner;
    SerialPortEvents* events;
    int32_t index;
    int16_t commPort = 1;
    // Empty means that the path follows commPort. A path set here wins over the number, even when
    // the number is changed later.
    std::string devicePath;
    int32_t commEvent = 0;
    // Declared last and so destroyed first, while the fields that its signal handlers use still
    // exist.
    QSerialPort port;

    Impl(SerialPortControl& o, SerialPortEvents* e, int32_t i) : owner(o), events(e), index(i) {
        QObject::connect(&port, &QSerialPort::readyRead, [this] { Raise(comm::EvReceive); });
        QObject::connect(&port, &QSerialPort::errorOccurred,
                         [this](QSerialPort::SerialPortError error) { OnError(error); });
    }

    void OnError(QSerialPort::SerialPortError error) {
        // A device that fails to read (a terminal hung up) or is gone keeps failing on every
        // event-loop pass: the port is closed and the owner told once.
        const bool lost = error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
        // The port is closed before the owner is told, so the handler already sees PortOpen() as
        // false and finds nothing left to take with Input.
        if (lost && port.isOpen()) {
            port.close();
            Raise(comm::EventDeviceLost);
        }
    }

    void Raise(int32_t code) {
        if (events == nullptr) {
            return;
        }
        // Kept so that a notification raised inside another one restores the outer code:
        // CommEvent() goes from 2 to 1100 and back to 2, and to 0 once the outermost handler is
        // done.
        const int32_t outer = commEvent;
        commEvent = code;
        // Raise runs inside a Qt signal, and Qt does not support exceptions that pass through its
        // signal delivery, so they end here.
        try {
            events->OnComm(owner);
        } catch (const std::exception& e) {
            qWarning("serial port %d: event handler failed: %s", index, e.what());
        } catch (...) {
            qWarning("serial port %d: event handler failed", index);
        }
        // This writes to the object after the handler returns, so a handler must not destroy the
        // control.
        commEvent = outer;
    }

    // The setters call this after checking the value, so a bad value raises 380 even while the
    // port is open.
    void RequireClosed(const char* member) const {
        if (port.isOpen()) {
            RaiseError(commerr::PortOpen, std::string(kSource) + "." + member,
                       "Operation not valid while the port is opened");
        }
    }

    void Open() {
        if (port.isOpen()) {
            RaiseError(commerr::PortAlreadyOpen, std::string(kSource) + ".PortOpen",
                       "Port already open");
        }
        const std::string path = owner.DevicePath();
        port.setPortName(QString::fromStdString(path));
        port.setReadBufferSize(kSerialInBufferSize);
        // Set before opening, so that the device is put in raw 1200 8N1 as it opens.
        port.setBaudRate(QSerialPort::Baud1200);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        if (!port.open(QIODevice::ReadWrite)) {
            // The error and its text are read before clearError, which sets the port's error back
            // to NoError.
            const int32_t number = OpenErrorNumber(port.error());
            const QString detail = port.errorString();
            port.clearError();
            RaiseError(number, std::string(kSource) + ".PortOpen",
                       OpenErrorText(number, path, detail));
        }
    }
};

SerialPortControl::SerialPortControl(SerialPortEvents* events, int32_t index)
    : d_(std::make_unique<Impl>(*this, events, index)) {}

SerialPortControl::~SerialPortControl() {
    // Cleared before the close, so that a signal sent while closing cannot reach an owner that may
    // itself be in destruction.
    d_->events = nullptr;
    d_->port.close();
}

int32_t SerialPortControl::Index() const {
    return d_->index;
}

int16_t SerialPortControl::CommPort() const {
    return d_->commPort;
}

void SerialPortControl::setCommPort(int16_t port) {
    if (port < 1 || port > 255) {
        RaiseError(commerr::InvalidPropertyValue, std::string(kSource) + ".CommPort");
    }
    d_->RequireClosed("CommPort");
    d_->commPort = port;
}

std::string SerialPortControl::DevicePath() const {
    return d_->devicePath.empty() ? DefaultSerialDevicePath(d_->commPort) : d_->devicePath;
}

void SerialPortControl::setDevicePath(const std::string& path) {
    // An empty path passes this check, since it stands for the default.
    if (!path.empty() && path.front() != '/') {
        RaiseError(commerr::InvalidPropertyValue, std::string(kSource) + ".DevicePath",
                   "The serial device path is not a full path: " + path);
    }
    d_->RequireClosed("DevicePath");
    d_->devicePath = path;
}

bool SerialPortControl::PortOpen() const {
    return d_->port.isOpen();
}

void SerialPortControl::setPortOpen(bool open) {
    if (open) {
        d_->Open();
    } else if (d_->port.isOpen()) {
        d_->port.close();
    }
}

void SerialPortControl::Output(std::string_view text) {
    if (!d_->port.isOpen()) {
        RaiseError(commerr::PortNotOpen, std::string(kSource) + ".Output",
                   "Operation valid only when the port is open");
    }
    // Qt queues the bytes and sends them from the event loop, so a return without error does not
    // mean that they have left the port.
    if (d_->port.write(text.data(), static_cast<qint64>(text.size())) < 0) {
        RaiseError(commerr::DeviceFailed, std::string(kSource) + ".Output",
                   d_->port.errorString().toStdString());
    }
}

int32_t SerialPortControl::InBufferCount() const {
    // The read buffer limit set on opening keeps this count well within int32_t.
    return d_->port.isOpen() ? static_cast<int32_t>(d_->port.bytesAvailable()) : 0;
}

std::string SerialPortControl::Input() {
    if (!d_->port.isOpen()) {
        return {};
    }
    const QByteArray bytes = d_->port.readAll();
    // Copied by length, so zero bytes in the received data are kept.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int32_t SerialPortControl::CommEvent() const {
    return d_->commEvent;
}

}  // namespace corvane::platform
