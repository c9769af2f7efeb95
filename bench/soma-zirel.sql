-- Row count and a checksum of the columns a merge changes, per table of the client database.
SELECT 'TB_Clientes', COUNT(*), SUM(MOD(HASH(CLI_CODIGO || '|' || COALESCE(CLI_CGCCPF, '') || '|' || COALESCE(CLI_CODIGOFINANCEIRO, -1)), 1000003)) FROM TB_Clientes;
SELECT 'TB_Contrato', COUNT(*), SUM(MOD(HASH(CTR_CODIGO || '|' || COALESCE(CLI_CODIGO, -1)), 1000003)) FROM TB_Contrato;
SELECT 'TB_Materiais', COUNT(*), SUM(MOD(HASH(MAT_CODIGO || '|' || COALESCE(CLI_CODIGO, -1)), 1000003)) FROM TB_Materiais;
