#pragma once
#include <QString>
#include <QStringList>

namespace velmor::foto {

// The start argument "0019" a screen gives a station: the keys both stations read, folders
// already turned into local paths ending in "/".
struct InicioEstacao {
    QString client;
    QString connectionstr;
    QString dir_app;
    QString ip_server;
    QString porta_server;
    QString foto_pes;
    QString foto_vis;
    QString foto_car;
    QString foto_enc;
    QString compactada;
    QString dirtemp;
    QString mon_principal;

    // From the command-line form: every '#' back to a double quote and, for the RTSP
    // station (barraParaBranco), every '|' to a blank. Missing keys read as empty.
    static InicioEstacao ler(const QString &argumento, bool barraParaBranco);
    // The start's log lines: client, folders and port (the parcels' folder when asked).
    QStringList linhasLog(bool comEncomendas) const;
};

// The request "0020": the keys the stations read.
struct PedidoFoto {
    QString texto;   // the message as received
    QString client;
    QString id_pessoa;
    QString tp_foto;
    QString data_hora;
    QString mon_principal;

    bool vazio() const { return texto.isEmpty(); }
    static PedidoFoto ler(const QString &texto);
};

enum class TipoEstacao { Rtsp, Webcam };

// Where the photo of a request is stored, and the person's Base64 copy that goes with it.
struct DestinoFoto {
    QString arquivo;      // empty when nothing may be stored
    QString base64;       // to delete first ("PESSOA" only)
    QString erro;         // why nothing is stored
    bool tipoDesconhecido = false;   // erro is then the text shown to the operator
};
// "PESSOA" and "VISITA" on both stations, "ENCOMENDA" (suffix "E") and "RETIRADA" ("R") on
// the webcam station; another kind gives "Tipo de foto <kind> desconhecida!". The id becomes
// a file name, so it must be digits; only "VISITA" also takes an empty id (or "VISITA"),
// which stores "VISITA.jpg" for a visit not yet written.
DestinoFoto destinoFoto(const InicioEstacao &inicio, const PedidoFoto &pedido, TipoEstacao estacao);

// Stores a work file as the photo: deletes the Base64 copy and any existing photo first and
// copies without overwriting. Returns the log line: "CopyFile <origem> para <destino> com
// Sucesso!" or "... com Erro!"; ok tells which.
QString guardarFoto(const QString &origem, const DestinoFoto &destino, bool *ok);

// An address fit for the log: a user and password in it are left out.
QString enderecoSemSenha(const QString &endereco);

// The data source and user of a connection string "...;User ID=<user>;Data Source=<dsn>":
// the data source is everything after "Data Source=" (it may carry options of its own).
struct FonteDados {
    QString usuario;
    QString dataSource;
};
FonteDados lerConexao(const QString &connectionstr);

} // namespace velmor::foto
