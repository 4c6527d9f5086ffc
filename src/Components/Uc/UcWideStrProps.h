#pragma once
// Reading and writing an object's wide-string properties through Qt's meta-object system.
#include "Components/Uc/UcSystem.h"

class QObject;
class QMetaProperty;

WideString GetWideStrProp(const QObject *instance, const QMetaProperty &property);
void SetWideStrProp(QObject *instance, const QMetaProperty &property, const WideString &value);
// By name; an unknown property raises EUcGeneralError "Unknown property: <name>".
WideString GetWideStrProp(const QObject *instance, const char *name);
void SetWideStrProp(QObject *instance, const char *name, const WideString &value);
