// Every include below is one the platform-free layers must never have; the check's own test
// expects each of them to be reported.
#include <windows.h>
#include <Windows.h>
#include <commctrl.h>
#include <setupapi.h>
#include <hidsdi.h>
#include <QWidget>
#include <QtWidgets/QDialog>
#include <hidapi/hidapi.h>
#include <hidapi.h>
#include <unistd.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <linux/hidraw.h>
#include <libudev.h>
#include "platform/qt/qt_host.h"
