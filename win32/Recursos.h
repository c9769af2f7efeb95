// Resource identifiers of vardelo.exe.
#pragma once

#define IDB_GLIFO 101
// The dialog takes 200 and its controls 201 to 205, unrepeated.
#define IDD_LOGIN 200
#define IDC_AVISO_LOGIN 201
#define IDC_ROTULO_USUARIO 202
#define IDC_USUARIO 203
#define IDC_ROTULO_SENHA 204
#define IDC_SENHA 205
